#!/usr/bin/env bash
# Measures the shipped language models on held-out running text (Debian's manual pages in
# Ukrainian, Russian and English, which the trainer never reads) and prints, per language,
# the share of single words restored from the wrong layout and of false corrections, and the
# same for whole lines corrected by the selection corrector and for the same lines typed key by
# key into the live corrector (the sentence measure: a selection row and a live row).
# Usage: tools/eval-models.sh BUILD_DIR [morvelt-eval-models options...]
#        (--sentences N measures N lines per language instead of all, --sentences 0 none;
#        --sentence-shift K takes the line K after each of those N, a second set to check on;
#        --single-words no skips the single-word measure; --lexicon system corrects with the
#        system's spelling dictionaries, as the application does once it has loaded them)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?usage: $0 BUILD_DIR [options...]}" && pwd)
shift
work="$build/models-work"
mkdir -p "$work"
args=()
for lang in uk ru en; do
  text="$work/heldout-$lang.txt"
  if [ ! -s "$text" ]; then
    "$root/tools/heldout-text.sh" "$lang" > "$text.tmp"
    mv "$text.tmp" "$text"
  fi
  args+=(--text "$lang=$text")
done
cd "$root"
"$build/bin/morvelt-eval-models" --models resources/Models/morvelt-models.mvtm "${args[@]}" --sentences all "$@"
