#!/usr/bin/env python3
"""What a site copy holds, for bench/sites.sh (either tool's copy, read the same way).

  site_stats.py copy ROOT PREFIX ORIGIN
      ROOT is the copy's folder that stands for the site folder PREFIX ("" for the site's root)
      and ORIGIN the address the copy was made from (http://127.0.0.1:PORT). Prints a JSON
      object: pages (their site paths, as "/production/index.html"), files, bytes, twice (files
      whose content another file of the copy has too) with the groups, and the links of the
      copied pages' <a href> that lead to another copied page: local (a file of the copy that exists),
      web (still the site's address) and missing (a local file that is not there), with the
      faults listed; links to site pages that were not copied are counted as uncopied.

  site_stats.py exact ROOT PREFIX ORIGIN SITE CHECKS
      Compares the copy checks of every copied page with the original's. CHECKS holds, per page
      of the copy (named by its site path, "/" as "%"), NAME.disk.json and NAME.served.json,
      and NAME.original.json for the original served from SITE. A page is exact in a mode when
      that check finds nothing missing and nothing on the web that the original's check does not
      find too (a file the original misses and the copy left at the site's address is the same
      finding). Prints a JSON object: pages, exact_disk, exact_served, exact (both), and the
      extra findings per page.
"""

import hashlib
import html.parser
import json
import os
import posixpath
import sys
import urllib.parse


def copy_files(root):
    for folder, _, names in os.walk(root):
        for name in names:
            yield os.path.join(folder, name)


def site_path(root, prefix, file):
    rel = os.path.relpath(file, root).replace(os.sep, "/")
    return posixpath.normpath("/" + posixpath.join(prefix, rel))


def is_page(file):
    return file.lower().endswith((".html", ".htm"))


class Anchors(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.hrefs = []

    def handle_starttag(self, tag, attrs):
        if tag in ("a", "area"):
            for name, value in attrs:
                if name == "href" and value is not None:
                    self.hrefs.append(value.strip())


def page_key(path):
    """A site path as a page address names it: a folder stands for its index.html."""
    if path.endswith("/"):
        path += "index.html"
    return posixpath.normpath(path)


def copy_stats(root, prefix, origin):
    origin = origin.rstrip("/")
    files = sorted(copy_files(root))
    pages = {site_path(root, prefix, f): f for f in files if is_page(f)}
    sums = {}
    total = 0
    for f in files:
        total += os.path.getsize(f)
        with open(f, "rb") as handle:
            sums.setdefault(hashlib.sha256(handle.read()).hexdigest(), []).append(
                os.path.relpath(f, root))
    groups = [sorted(g) for g in sums.values() if len(g) > 1]
    links = {"local": 0, "web": 0, "missing": 0, "uncopied": 0}
    faults = []
    for path, file in sorted(pages.items()):
        parser = Anchors()
        with open(file, "rb") as handle:
            parser.feed(handle.read().decode("utf-8", "replace"))
        for href in parser.hrefs:
            parts = urllib.parse.urlsplit(href)
            if parts.scheme in ("http", "https"):
                if f"{parts.scheme}://{parts.netloc}" != origin:
                    continue
                target = page_key(urllib.parse.unquote(parts.path) or "/")
                if target in pages:
                    links["web"] += 1
                    faults.append(f"{path}: {href} (web; the page was copied)")
                else:
                    links["uncopied"] += 1
                continue
            if parts.scheme or parts.netloc or not parts.path:
                continue  # another scheme, another host, or "#..." within the page
            local = os.path.normpath(
                os.path.join(os.path.dirname(file), urllib.parse.unquote(parts.path)))
            if os.path.isdir(local):
                local = os.path.join(local, "index.html")
            if local == os.path.normpath(file):
                continue  # the page itself, as "page.html#top"
            if local in pages.values():
                links["local"] += 1
            elif os.path.isfile(local):
                continue  # a copied file that is not a page (a PDF, an image)
            else:
                links["missing"] += 1
                faults.append(f"{path}: {href} (no local file)")
    return {
        "pages": sorted(pages),
        "files": len(files),
        "bytes": total,
        "twice": sum(len(g) - 1 for g in groups),
        "twice_groups": groups,
        "links": links,
        "link_faults": faults,
    }


def findings(check_file, root, prefix, page_path, origin=None):
    """The check's findings as site keys: a local file as its site path (ROOT is the folder that
    stands for the site folder PREFIX, PAGE_PATH the checked page's site path), a web address as
    itself, and a web address on the copy's ORIGIN as the site path it names."""
    try:
        with open(check_file, encoding="utf-8") as handle:
            result = json.load(handle)
    except (OSError, ValueError):
        return None
    page_folder = posixpath.dirname(page_path)
    keys = set()
    for missing in result.get("missing", []):
        if missing.startswith("/"):
            rel = os.path.relpath(missing, root)
            keys.add("file:" + missing if rel.startswith("..") else site_path(root, prefix, missing))
        else:
            keys.add(posixpath.normpath(posixpath.join(page_folder, missing)))
    for address in result.get("web", []):
        parts = urllib.parse.urlsplit(address)
        if origin and f"{parts.scheme}://{parts.netloc}" == origin:
            keys.add(posixpath.normpath(urllib.parse.unquote(parts.path) or "/"))
        else:
            keys.add(address)
    return keys


def exact_stats(root, prefix, origin, site, checks):
    origin = origin.rstrip("/")
    pages = sorted(site_path(root, prefix, f) for f in copy_files(root) if is_page(f))
    result = {"pages": len(pages), "exact_disk": 0, "exact_served": 0, "exact": 0,
              "unchecked": 0, "extra": {}}
    for path in pages:
        name = os.path.join(checks, path.replace("/", "%"))
        original = findings(name + ".original.json", site, "", path)
        both = True
        for mode in ("disk", "served"):
            copy = findings(f"{name}.{mode}.json", root, prefix, path, origin)
            if copy is None or original is None:
                result["unchecked"] += 1
                both = False
                break
            extra = sorted(copy - original)
            if extra:
                result["extra"].setdefault(path, {})[mode] = extra
                both = False
            else:
                result["exact_" + mode] += 1
        if both:
            result["exact"] += 1
    return result


def main(argv):
    if len(argv) == 5 and argv[1] == "copy":
        print(json.dumps(copy_stats(argv[2], argv[3], argv[4])))
    elif len(argv) == 7 and argv[1] == "exact":
        print(json.dumps(exact_stats(*argv[2:7])))
    else:
        sys.stderr.write(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
