#!/usr/bin/env bash
# Rebuilds resources/Models/morvelt-models.mvtm and its manifest from the frequency lists of
# the corpora reference and Debian's word-form lists (installed by scripts/bootstrap --train).
# Usage: tools/train-models.sh BUILD_DIR [CORPORA_DIR]   (CORPORA_DIR: ../shared/corpora beside the project)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?usage: $0 BUILD_DIR [CORPORA_DIR]}" && pwd)
corpora=${2:-$root/../shared/corpora}
for lang in en ru uk; do
  if [ ! -r "$corpora/frequency-words/${lang}_50k.txt" ]; then
    echo "$0: $corpora/frequency-words/${lang}_50k.txt is missing" >&2
    exit 1
  fi
done

# Russian word forms: the Hunspell dictionary expanded by its affix rules.
work="$build/models-work"
mkdir -p "$work"
unmunch /usr/share/hunspell/ru_RU.dic /usr/share/hunspell/ru_RU.aff 2>/dev/null | LC_ALL=C sort -u > "$work/ru-forms.txt"

cd "$root"
"$build/bin/morvelt-train" \
  --recipe tools/models-recipe.json \
  --out resources/Models/morvelt-models.mvtm \
  --manifest resources/Models/morvelt-models.manifest.json \
  --var "CORPORA=$corpora" \
  --var "WORK=$(realpath --relative-to="$root" "$work")"
