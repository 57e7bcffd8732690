# shellcheck shell=bash disable=SC2034  # corpus_prepare sets globals for the caller
# The real-page corpus, for bench/corpus/corpus.sh and bench/run.sh (sourced):
#   corpus_ids LIST              the page ids of the list, in order
#   corpus_field LIST ID N       field N of the page's line (2 package, 3 version, 4 page)
#   corpus_description LIST ID   the page's description
#   corpus_site LIST ID          unpacks the page's package with its additions and settings
#                                (once; later calls find them in the cache) and prints the
#                                site's folder
#   corpus_open LIST HOST_NETWORK SECONDS
#                                every page's site unpacked, then the private network entered
#   corpus_prepare LIST ONLY NAME KEEP
#                                for a script that copies pages of the list: the browser set up
#                                to run without a display, `ids` (ONLY, comma-separated, or every
#                                page of the list), a temporary folder `work` (NAME.XXXXXX) that
#                                goes on exit with the servers of nginx.sh and netns.sh, and the
#                                folder of the copies `out` (KEEP when given, else inside work);
#                                returns 1 with corpus_error set when it cannot
# Packages come from the npm registry with `npm pack` and are kept in corpus_cache.

corpus_cache="${XDG_CACHE_HOME:-$HOME/.cache}/zandrel-corpus"

# The messages of a script that copies pages of a list, named by corpus_script NAME FILE END:
# say TEXT (a line on standard error), die TEXT ("NAME: TEXT", then exit 1) and usage (FILE's
# leading comment up to the line that matches END, then exit 2).
corpus_script() {
  corpus_script_name=$1
  corpus_script_file=$2
  corpus_script_end=$3
}
say() { printf '%s\n' "$*" >&2; }
die() {
  say "$corpus_script_name: $*"
  exit 1
}
usage() {
  sed -n "2,/$corpus_script_end/p" "$corpus_script_file" | sed '$d; s/^# \{0,1\}//' >&2
  exit 2
}

corpus_ids() { awk '$1 !~ /^#/ && $1 != "+" && $1 != "=" && NF >= 4 { print $1 }' "$1"; }

corpus_field() { awk -v id="$2" -v n="$3" '$1 == id { print $n; exit }' "$1"; }

corpus_description() {
  awk -v id="$2" '$1 == id { $1 = $2 = $3 = $4 = ""; sub(/^ +/, ""); print; exit }' "$1"
}

# The additions ("+" lines) that follow the page's line: "PACKAGE VERSION FROM TO" a line.
corpus_additions() {
  awk -v id="$2" '
    $1 ~ /^#/ || NF == 0 { next }
    $1 == "=" { next }
    $1 != "+" { inside = ($1 == id); next }
    inside { print $2, $3, $4, $5 }' "$1"
}

# The settings ("=" lines) that follow the page's line: "FILE FROM TO" a line.
corpus_settings() {
  awk -v id="$2" '
    $1 ~ /^#/ || NF == 0 { next }
    $1 == "+" { next }
    $1 != "=" { inside = ($1 == id); next }
    inside { print $2, $3, $4 }' "$1"
}

# A file-name form of PACKAGE and VERSION: "@scope/name" 1.0 -> "scope__name-1.0".
corpus_slug() { printf '%s-%s' "$(printf '%s' "$1" | sed 's/^@//; s#/#__#g')" "$2"; }

# corpus_tarball PACKAGE VERSION: fetches the package once; prints the tarball's path.
corpus_tarball() {
  local tarball tmp
  tarball="$corpus_cache/tarballs/$(corpus_slug "$1" "$2").tgz"
  if [ ! -s "$tarball" ]; then
    mkdir -p "$corpus_cache/tarballs"
    tmp="$(mktemp -d "$corpus_cache/tarballs/.pack.XXXXXX")"
    if ! (cd "$tmp" && npm pack --silent "$1@$2" >/dev/null 2>"$tmp/npm.log"); then
      sed 's/^/  npm: /' "$tmp/npm.log" >&2
      rm -rf "$tmp"
      echo "corpus: npm pack $1@$2 failed" >&2
      return 1
    fi
    mv "$tmp"/*.tgz "$tarball"
    rm -rf "$tmp"
  fi
  printf '%s\n' "$tarball"
}

# corpus_unpack TARBALL FROM DEST: the folder FROM of the package (. for all) into DEST.
corpus_unpack() {
  local tmp
  tmp="$(mktemp -d "$corpus_cache/sites/.unpack.XXXXXX")"
  tar -xzf "$1" -C "$tmp" --strip-components=1 --no-same-owner || {
    rm -rf "$tmp"
    return 1
  }
  if [ ! -d "$tmp/$2" ]; then
    echo "corpus: $(basename "$1") has no folder $2" >&2
    rm -rf "$tmp"
    return 1
  fi
  mkdir -p "$3"
  cp -R "$tmp/$2/." "$3/"
  rm -rf "$tmp"
}

# corpus_set SITE FILE FROM TO: every FROM in the site's FILE becomes TO.
corpus_set() {
  local file="$1/$2"
  if [ ! -f "$file" ] || ! grep -qF -- "$3" "$file"; then
    echo "corpus: no text $3 in $2" >&2
    return 1
  fi
  FROM="$3" TO="$4" perl -0pi -e 's/\Q$ENV{FROM}\E/$ENV{TO}/g' "$file"
}

corpus_site() {
  local list=$1 id=$2 package version site stamp tarball from to line file
  package="$(corpus_field "$list" "$id" 2)"
  version="$(corpus_field "$list" "$id" 3)"
  if [ -z "$package" ] || [ -z "$version" ]; then
    echo "corpus: no page $id in $list" >&2
    return 1
  fi
  site="$corpus_cache/sites/$(corpus_slug "$package" "$version")"
  # A page whose settings change the package's files has a folder of its own, so that another
  # page of the same package is served as published.
  if [ -n "$(corpus_settings "$list" "$id")" ]; then site="$site--$id"; fi
  stamp="$site.added" # one line per package or addition already in the folder
  mkdir -p "$corpus_cache/sites"
  touch "$stamp"
  if ! grep -qxF "$package $version" "$stamp"; then
    rm -rf "$site"
    : >"$stamp"
    tarball="$(corpus_tarball "$package" "$version")" || return 1
    corpus_unpack "$tarball" . "$site" || return 1
    echo "$package $version" >>"$stamp"
  fi
  while read -r package version from to; do
    line="+ $package $version $from $to"
    grep -qxF "$line" "$stamp" && continue
    tarball="$(corpus_tarball "$package" "$version")" || return 1
    corpus_unpack "$tarball" "$from" "$site/$to" || return 1
    echo "$line" >>"$stamp"
  done < <(corpus_additions "$list" "$id")
  while read -r file from to; do
    line="= $file $from $to"
    grep -qxF "$line" "$stamp" && continue
    corpus_set "$site" "$file" "$from" "$to" || return 1
    echo "$line" >>"$stamp"
  done < <(corpus_settings "$list" "$id")
  printf '%s\n' "$site"
}

corpus_prepare() {
  local list=$1 only=$2 name=$3 keep=$4
  # The browser runs without a display; as root its sandbox cannot start.
  export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
  if [ "$(id -u)" -eq 0 ]; then
    export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:---no-sandbox --disable-gpu}"
  fi
  ids=()
  if [ -n "$only" ]; then
    IFS=, read -r -a ids <<<"$only"
  else
    mapfile -t ids < <(corpus_ids "$list")
  fi
  if [ ${#ids[@]} -eq 0 ]; then
    corpus_error="no pages in $list"
    return 1
  fi
  work="$(mktemp -d "${TMPDIR:-/tmp}/$name.XXXXXX")"
  out="$work/out"
  if [ -n "$keep" ]; then
    if ! mkdir -p "$keep"; then
      corpus_error="cannot create $keep"
      return 1
    fi
    out="$(cd "$keep" && pwd)"
  fi
  trap corpus_cleanup EXIT
  trap 'exit 130' INT TERM
}

# corpus_open LIST HOST_NETWORK SECONDS: for a script prepared by corpus_prepare, every page's site
# unpacked into `sites` (by id) first, since the registry is out of reach in the private network,
# then that network entered for SECONDS unless HOST_NETWORK is 1 or none can be made; `network`
# says which one the copies run in.
corpus_open() {
  local list=$1 host_network=$2 seconds=$3 id page
  declare -gA sites=()
  for id in "${ids[@]}"; do
    page="$(corpus_field "$list" "$id" 4)"
    [ -n "$page" ] || die "no page $id in $list"
    sites[$id]="$(corpus_site "$list" "$id")" || die "cannot unpack $id"
    [ -f "${sites[$id]}/$page" ] || die "$id: the package has no $page"
  done
  network="the machine's network"
  if [ "$host_network" = 0 ]; then
    if netns_start "$seconds"; then
      network="a private network"
    else
      say "$corpus_script_name: no private network here (needs root, unshare and nsenter); using the machine's"
    fi
  fi
}

corpus_cleanup() {
  nginx_stop
  netns_stop
  rm -rf "$work"
}
