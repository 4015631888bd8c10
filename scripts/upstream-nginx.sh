#!/usr/bin/env bash
# Builds nginx as its authors release it into nginx-upstream/sbin/nginx (git
# ignores the folder), so the nginx test runs the shipped configuration on it
# as well as on Debian's. Debian patches its nginx (its security updates add
# a cap on header lines, for one), and the configuration must load and hold
# on an nginx without those patches too. The source is the upstream tarball
# inside Debian's nginx source package, of the installed nginx's upstream
# version, fetched with `apt-get source` (see debian-sources.sh) and built
# without any of Debian's patches: only the modules the configuration uses,
# so nothing beyond the test packages is needed (PCRE for its regular
# expressions and the rewrite module's if and return). Built once; a
# build already there of the same version and options is kept.
# What cannot be fetched or built is named in one line, and the nginx test
# then skips its upstream runs. Never fails the caller.
# Usage: scripts/upstream-nginx.sh
set -uo pipefail
cd "$(dirname "$0")/.."
dest=$PWD/nginx-upstream

configure=(--without-http_gzip_module --without-http_ssi_module --without-http_charset_module
           --without-http_userid_module --without-http_access_module --without-http_auth_basic_module
           --without-http_mirror_module --without-http_autoindex_module --without-http_geo_module
           --without-http_split_clients_module --without-http_referer_module --without-http_grpc_module
           --without-http_memcached_module --without-http_limit_req_module --without-http_empty_gif_module
           --without-http_browser_module --without-http_upstream_hash_module
           --without-http_upstream_ip_hash_module --without-http_upstream_least_conn_module
           --without-http_upstream_random_module --without-http_upstream_zone_module
           --error-log-path=stderr)

# The installed nginx's version without epoch and Debian revision; any
# version when nginx is not installed.
installed=$(dpkg-query -W -f='${source:Version}' nginx 2>/dev/null)
upstream=${installed#*:}
upstream=${upstream%-*}
recipe="${upstream:-any} ${configure[*]}"
if [[ -x $dest/sbin/nginx ]] && { [[ -z $upstream ]] || [[ $(cat "$dest/.recipe" 2>/dev/null) == "$recipe" ]]; }; then
  exit 0
fi

source scripts/debian-sources.sh
echo "upstream nginx: fetching Debian's nginx source ${upstream:+for $upstream }and building it"
skipped="the nginx test skips its upstream runs"
debian_sources_open "upstream nginx" "$skipped"
# The installed version first; any other of the same upstream version holds
# the same tarball, and one of them may be fetchable where that one is not
# (a security update's source can lag behind its binaries on a mirror).
candidates=()
[[ -n $installed ]] && candidates+=("nginx=$installed")
while read -r version; do
  v=${version#*:}
  [[ -z $upstream || ${v%-*} == "$upstream" ]] && [[ $version != "$installed" ]] && candidates+=("nginx=$version")
done < <(debian_source_versions nginx)
tarball=""
for want in "${candidates[@]}"; do
  if debian_source_get --download-only "$want"; then
    tarball=$(find "$debian_work/get" -maxdepth 1 -name 'nginx_*.orig.tar.*' | head -n 1)
    [[ -n $tarball ]] && break
  fi
done
if [[ -z $tarball ]]; then
  echo "upstream nginx: Debian's nginx source could not be fetched (${candidates[*]:-no version listed}: $(debian_sources_error)); $skipped"
  exit 0
fi

build=$debian_work/build
mkdir -p "$build"
tar -xf "$tarball" -C "$build" --strip-components=1
if ! (cd "$build" && ./configure --prefix="$dest" --sbin-path="$dest/sbin/nginx" "${configure[@]}" &&
      make -j"$(nproc)") >"$build.log" 2>&1; then
  echo "upstream nginx: $(basename "$tarball") did not build ($(grep -m1 -i 'error' "$build.log")); $skipped"
  exit 0
fi
rm -rf "${dest:?}"
mkdir -p "$dest/sbin"
cp "$build/objs/nginx" "$dest/sbin/nginx"
echo "$recipe" >"$dest/.recipe"
echo "upstream nginx: $("$dest/sbin/nginx" -v 2>&1) built from $(basename "$tarball") into nginx-upstream/"
exit 0
