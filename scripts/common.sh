# Shared by the project's scripts (sourced, not run).

# The dependency prefix is keyed by the exact contents of the scripts that
# build it, so a change of version or flags builds a new one beside the old.
zp_deps_prefix() {
  local here
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  local key
  key=$(cat "$here/build-deps.sh" "$here/../cmake/mingw-w64-x86_64.cmake" | sha256sum | cut -c1-16)
  echo "${ZP_DEPS_CACHE:-/var/cache/zupu-deps}/$key"
}
