#!/usr/bin/env bash
# Fetches Debian's source package of lodepng, of the version the game links
# (the installed -dev package's source version), into fuzz-src/ (git ignores
# it), so the fuzz build can compile the PNG decoder with the fuzzer's
# coverage. (The Ogg decoding libraries meet music inside the decoder
# process's sandbox; the fuzz target of the decoder's own loop stands in for
# them.) Fetches each once; a package already there at its
# version is skipped. The system's apt lists are never touched (see
# debian-sources.sh).
# A package that cannot be fetched is named in one line; the fuzz build then
# links the system library in its place. Never fails the caller.
# Usage: scripts/fuzz-sources.sh
set -uo pipefail
cd "$(dirname "$0")/.."
dest=$PWD/fuzz-src

# source package <- the -dev package the game builds against
declare -A dev=([lodepng]=liblodepng-dev)
wanted=()
for pkg in lodepng; do
  read -r name version < <(dpkg-query -W -f='${source:Package} ${source:Version}\n' "${dev[$pkg]}" 2>/dev/null)
  if [[ -z ${version:-} ]]; then
    echo "fuzz sources: ${dev[$pkg]} is not installed, so $pkg is not fetched"
    continue
  fi
  [[ $(cat "$dest/$name/.source-version" 2>/dev/null) == "$version" ]] || wanted+=("$name=$version")
done
[[ ${#wanted[@]} -eq 0 ]] && exit 0

source scripts/debian-sources.sh
echo "fuzz sources: fetching ${wanted[*]}"
debian_sources_open "fuzz sources" "the fuzz build will use the system libraries"
mkdir -p "$dest"
for want in "${wanted[@]}"; do
  name=${want%%=*} version=${want#*=}
  if debian_source_get "$want"; then
    unpacked=$(find "$debian_work/get" -mindepth 1 -maxdepth 1 -type d | head -n 1)
    rm -rf "${dest:?}/$name"
    mv "$unpacked" "$dest/$name"
    echo "$version" >"$dest/$name/.source-version"
  else
    echo "fuzz sources: $want could not be fetched ($(debian_sources_error)); the fuzz build will use the system library"
  fi
done
exit 0
