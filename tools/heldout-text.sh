#!/usr/bin/env bash
# Prints running text in one language that the model trainer never sees: the manual pages
# of a Debian package, rendered to plain text without hyphenation or line-end breaks.
# Usage: tools/heldout-text.sh uk|ru|en > text.txt
set -euo pipefail

case "${1:-}" in
  uk) package=manpages-uk ;;
  ru) package=manpages-ru ;;
  en) package=manpages ;;
  *) echo "usage: $0 uk|ru|en" >&2; exit 2 ;;
esac
if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
  echo "$0: the package $package is missing (scripts/bootstrap --train installs it)" >&2
  exit 1
fi

# Character-set tables (lists of character names) are no running text.
dpkg-query -L "$package" | grep -E '^/usr/share/man/.*\.[0-9][a-z]*\.gz$' |
  grep -Ev '/(ascii|armscii-8|cp125[0-9]|iso_8859-[0-9]+|iso-8859-[0-9]+|koi8-[a-z]+)\.7\.gz$' | LC_ALL=C sort |
  while IFS= read -r page; do
    # Pages that only point at another page (".so") render nothing of their own.
    zcat -- "$page" | preconv -e UTF-8 | tbl |
      groff -mandoc -Tutf8 -rHY=0 -rLL=4000n -P-cbou 2>/dev/null || true
  done
