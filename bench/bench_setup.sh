# Sourced by the benchmarks: a work folder removed at exit, the documents in $work/in, and a user
# of its own (registry, running-object table) with the word-processor server and the printer.
# Arguments as the benchmarks take them: BUILD_FOLDER [DOCUMENT_FOLDER | --small N]
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "${1:?build folder}" && pwd)
prog=$build/prog
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/in"
if [ "${2:-}" = "--small" ]; then
  count=${3:-60}
  mapfile -t samples < <(find "$prog/Samples" -type f | sort)
  for ((i = 0; i < count; i++)); do
    s=${samples[i % ${#samples[@]}]}
    cp "$s" "$work/in/$(printf '%03d' "$i")-$(basename "$s")"
  done
else
  docs=${2:-$here/../tests/data}
  cp "$docs"/*.do* "$docs"/*.rtf "$work/in/" 2>/dev/null || true
fi
total=$(find "$work/in" -type f | wc -l)

export QUENNIVAR_REGISTRY="$work/registry.sqlite3"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
"$prog/quennivar-reg" add 'HKCU\Software\Classes\Word.Application\LocalServer' \
  /ve /d "$prog/quennivar-wordserver" /f >/dev/null
"$prog/quennivar-printers" add "Velmarist PDF Writer" "CPW2:" >/dev/null
