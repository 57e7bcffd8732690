#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what lands there: exactly the expected
# files, programs that start (without a display), a desktop entry and AppStream metainfo that pass
# their validators, manual pages that render without a warning, and the bash completion.
#   install_test.sh BUILD_FOLDER HAVE_GUI(0|1) HAVE_CHECK(0|1)
set -uo pipefail
build="$1"
have_gui="$2"
have_check="$3"
id=example.zandrel.Zandrel

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

for tool in desktop-file-validate appstreamcli man; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/test.sh installs it)"
done
[ "$failures" -eq 0 ] || exit 1

prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
if ! cmake --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1; then
  cat "$prefix.log" >&2
  rm -f "$prefix.log"
  echo "FAIL: cmake --install" >&2
  exit 1
fi
rm -f "$prefix.log"

programs=(zandrel-cli)
expected=(
  bin/zandrel-cli
  share/man/man1/zandrel-cli.1
  share/bash-completion/completions/zandrel-cli
)
if [ "$have_gui" = 1 ]; then
  programs+=(zandrel)
  expected+=(
    bin/zandrel
    share/man/man1/zandrel.1
    share/applications/$id.desktop
    share/icons/hicolor/scalable/apps/$id.svg
    share/metainfo/$id.metainfo.xml
  )
fi
if [ "$have_check" = 1 ]; then
  programs+=(zandrel-check)
  expected+=(bin/zandrel-check share/man/man1/zandrel-check.1 libexec/zandrel/zandrel-render)
fi

# Exactly the expected files, nothing else.
installed="$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort)"
wanted="$(printf '%s\n' "${expected[@]}" | sort)"
if [ "$installed" != "$wanted" ]; then
  fail "installed files differ from the expected ones:"
  diff <(echo "$wanted") <(echo "$installed") | sed 's/^/  /' >&2
fi

# Each program runs from the prefix and answers --version and --help without a display.
for program in "${programs[@]}"; do
  exe="$prefix/bin/$program"
  [ -x "$exe" ] || { fail "$program is not executable"; continue; }
  version="$(env -u DISPLAY -u WAYLAND_DISPLAY "$exe" --version 2>&1)" ||
    fail "$program --version exited with $?"
  [[ "$version" == "$program v"* ]] || fail "$program --version printed: $version"
  help="$(env -u DISPLAY -u WAYLAND_DISPLAY "$exe" --help 2>&1)" ||
    fail "$program --help exited with $?"
  [[ "$help" == *"$program"* ]] || fail "$program --help does not name the program"
  # The distribution's shared libraries, so that their security updates reach the program: no
  # copy of libcurl, OpenSSL or the C++ runtime is built in. The copy check makes no download of
  # its own, so it has no HTTP client to load.
  libraries="$(ldd "$exe" 2>&1)" || fail "ldd $program: $libraries"
  shared=(libstdc++.so.6)
  [ "$program" = zandrel-check ] || shared+=(libcurl.so.4 libssl.so.3 libcrypto.so.3)
  for library in "${shared[@]}"; do
    grep -q "^[[:space:]]*$library => /" <<<"$libraries" ||
      fail "$program does not load the shared $library"
  done
  if nm -D --defined-only "$exe" 2>/dev/null | grep -qE ' (curl_easy_init|SSL_CTX_new)$'; then
    fail "$program defines libcurl or OpenSSL symbols of its own"
  fi
done

# Manual pages render without a warning (in a UTF-8 locale: they quote the Chinese output).
for page in "$prefix"/share/man/man1/*.1; do
  [ -e "$page" ] || continue
  warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)"
  [ -z "$warnings" ] || fail "$(basename "$page") renders with warnings: $warnings"
  rendered="$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null)"
  for section in NAME SYNOPSIS DESCRIPTION; do
    grep -q "^$section" <<<"$rendered" || fail "$(basename "$page") has no $section section"
  done
done
if [ -e "$prefix/share/man/man1/zandrel-cli.1" ]; then
  # The exit statuses are documented, 3 included.
  rendered="$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$prefix/share/man/man1/zandrel-cli.1")"
  grep -q "^EXIT STATUS" <<<"$rendered" || fail "zandrel-cli.1 has no EXIT STATUS section"
  grep -qE "^ +3 +The +page +was +saved" <<<"$rendered" || fail "zandrel-cli.1 does not document 3"
fi

if [ "$have_gui" = 1 ]; then
  desktop="$prefix/share/applications/$id.desktop"
  # Hints count too: a clean entry gives no output at all.
  if ! out="$(desktop-file-validate "$desktop" 2>&1)" || [ -n "$out" ]; then
    fail "desktop-file-validate: $out"
  fi
  exec_name="$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")"
  [ -x "$prefix/bin/$exec_name" ] || fail "the desktop entry runs '$exec_name', which is not installed"
  icon_name="$(sed -n 's/^Icon=//p' "$desktop")"
  [ -f "$prefix/share/icons/hicolor/scalable/apps/$icon_name.svg" ] ||
    fail "the desktop entry's icon '$icon_name' is not installed"
  grep -q '<svg' "$prefix/share/icons/hicolor/scalable/apps/$id.svg" || fail "the icon is no SVG"

  metainfo="$prefix/share/metainfo/$id.metainfo.xml"
  out="$(appstreamcli validate --no-net "$metainfo" 2>&1)" || fail "appstreamcli validate: $out"
  grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "the metainfo does not launch $id.desktop"
fi

# The completion loads and completes the options of zandrel-cli.
completion="$prefix/share/bash-completion/completions/zandrel-cli"
if [ -f "$completion" ]; then
  words="$(bash -c '
    source "$1" || exit 1
    COMP_WORDS=(zandrel-cli --qu); COMP_CWORD=1; _zandrel_cli; echo "${COMPREPLY[*]}"
    COMP_WORDS=(zandrel-cli --layout ""); COMP_CWORD=2; _zandrel_cli; echo "${COMPREPLY[*]}"
    complete -p zandrel-cli' _ "$completion" 2>&1)" || fail "the completion does not load: $words"
  expected_words=$'--quiet\ntype path\ncomplete -F _zandrel_cli zandrel-cli'
  [ "$words" = "$expected_words" ] || fail "the completion offers: $words"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "installed and checked ${#expected[@]} files in a temporary prefix"
