#!/usr/bin/env bash
# Folders are floors: a file includes only from its own folder and the floors below it.
# core < bus, traces, databases < ui < lists, instruments, dialogs < app; folders on the
# same floor never include each other.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

floor() {
  case "$1" in
    core) echo 0 ;;
    bus|traces|databases) echo 1 ;;
    ui) echo 2 ;;
    lists|instruments|dialogs) echo 3 ;;
    app) echo 4 ;;
    *) echo "" ;;
  esac
}

status=0
for folder in core bus traces databases ui lists instruments dialogs app; do
  own=$(floor "$folder")
  while IFS=: read -r file line target; do
    used=$(floor "$target")
    [ -n "$used" ] || continue
    if [ "$target" != "$folder" ] && [ "$used" -ge "$own" ]; then
      echo "$file:$line: bindet $target/ ein, das nicht unter $folder/ liegt" >&2
      status=1
    fi
  done < <(grep -n -o -E '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[a-z]+/' -r "$folder" \
             --include='*.h' --include='*.cpp' --include='*.in' \
           | sed -E 's#^([^:]+):([0-9]+):.*"([a-z]+)/$#\1:\2:\3#')
done
[ "$status" -eq 0 ] && echo "Alle Includes gehen nach unten."
exit "$status"
