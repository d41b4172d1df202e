# Sourced by the other scripts: which Debian packages the project uses, and how they get installed.

build_packages=(g++ cmake ninja-build)
test_packages=("${build_packages[@]}" libgtest-dev libgmock-dev)
windows_packages=(cmake ninja-build g++-mingw-w64-x86-64-posix wine wine64 googletest)
fuzz_packages=("${build_packages[@]}" clang libclang-rt-dev llvm)

# Installs those of the given packages that are missing. Where there is no apt it names them and
# carries on, since the tools may well be there under other names.
require_packages() {
  if ! command -v apt-get >/dev/null || ! command -v dpkg-query >/dev/null; then
    echo "This is not Debian; make sure that the equivalents of these are installed: $*" >&2
    return
  fi

  local package missing=() as_root=()
  for package in "$@"; do
    dpkg-query -W -f='${db:Status-Status}\n' "$package" 2>/dev/null | grep -x installed >/dev/null ||
      missing+=("$package")
  done
  ((${#missing[@]})) || return 0

  echo "Installing missing packages: ${missing[*]}"
  ((EUID == 0)) || as_root=(sudo)
  "${as_root[@]}" apt-get update -qq
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}
