# Sourced by the scripts that fetch Debian's own source packages with
# `apt-get source`. The system's apt lists are never touched: the source
# entries are made at run time from the machine's own Debian entries, with
# lists and cache of their own in a scratch folder.
#
#   debian_sources_open WHO THEN
#       makes the scratch folder $debian_work (removed when the script ends)
#       and reads the source lists into it. Where they cannot be read, says
#       "WHO: no Debian source entries could be read (apt's reason); THEN"
#       and ends the script with success: its callers never fail for this.
#   debian_source_get [apt-get source options] NAME[=VERSION]
#       fetches into $debian_work/get (emptied first)
#   debian_source_versions NAME
#       every version of NAME the lists hold, newest first
#   debian_sources_error
#       apt's first error of the last step that failed, for a one-line report

debian_sources_open() {
  local f
  debian_work=$(mktemp -d /tmp/zindle-debian-sources.XXXXXX)
  trap 'rm -rf "$debian_work"' EXIT
  mkdir -p "$debian_work/parts" "$debian_work/lists/partial" "$debian_work/cache/archives/partial"
  : >"$debian_work/parts/debian.sources"
  : >"$debian_work/one-line.list"
  # deb822 stanzas become deb-src ones; one-line "deb ..." entries become
  # "deb-src ...". Only Debian's own entries are kept.
  for f in /etc/apt/sources.list.d/*.sources; do
    [[ -f $f ]] || continue
    awk 'BEGIN { RS = ""; ORS = "\n" }
         { n = split($0, line, "\n"); out = ""; deb = 0; debian = 0
           for (i = 1; i <= n; i++) {
             if (line[i] ~ /^Types:/) { deb = line[i] ~ /[ \t]deb([ \t]|$)/; line[i] = "Types: deb-src" }
             if (line[i] ~ /^URIs:.*debian/) debian = 1
             out = out line[i] "\n"
           }
           if (deb && debian) print out }' "$f" >>"$debian_work/parts/debian.sources"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [[ -f $f ]] && sed -n 's/^[[:space:]]*deb\([[:space:]][^#]*debian\)/deb-src\1/p' "$f" >>"$debian_work/one-line.list"
  done
  debian_apt=(-o Dir::Etc::SourceList="$debian_work/one-line.list" -o Dir::Etc::SourceParts="$debian_work/parts"
              -o Dir::State::Lists="$debian_work/lists" -o Dir::Cache="$debian_work/cache"
              -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache= -o APT::Sandbox::User="$(id -un)")
  if ! apt-get "${debian_apt[@]}" -qq update >"$debian_work/log" 2>&1; then
    echo "$1: no Debian source entries could be read ($(debian_sources_error)); $2"
    exit 0
  fi
}

debian_source_get() {
  rm -rf "${debian_work:?}/get" && mkdir -p "$debian_work/get"
  (cd "$debian_work/get" && apt-get "${debian_apt[@]}" -qq source "$@" >"$debian_work/log" 2>&1)
}

debian_source_versions() {
  apt-cache "${debian_apt[@]}" showsrc "$1" 2>/dev/null | sed -n 's/^Version: //p' | sort -u | sort -r -V
}

debian_sources_error() {
  grep -m1 '^[EW]:' "$debian_work/log" || echo "apt-get gave no reason"
}
