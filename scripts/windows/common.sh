# Shared settings of the Windows cross build; sourced by the scripts beside it.
# Everything built once (the cross Qt and libraries) lives in a cache outside the clone,
# one folder per version and options, so a second build reuses it.
win_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
win_scripts=$win_root/scripts/windows
win_cache=${MAPANALYZER_WIN_CACHE:-/var/cache/mapanalyzer}
win_toolchain=$win_scripts/mingw-toolchain.cmake
win_triple=x86_64-w64-mingw32
win_jobs=${MAPANALYZER_JOBS:-2}

# A short hash of the given text (the options a cached build was made with).
win_key() { printf '%s\n' "$@" | sha256sum | cut -c1-12; }

# Downloads and unpacks Debian's source package $1 (version $3 if given) into $2/src through a
# private deb-src list made from the system's archives, leaving the system's apt configuration
# and package lists untouched.
win_fetch_source() {
  local pkg=$1 dest=$2 version=${3:-} apt_dir
  apt_dir=$(mktemp -d)
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/archives/partial"
  local sources=/etc/apt/sources.list.d/debian.sources
  if [[ -f $sources ]]; then
    # One deb-src line per archive and suite of the system's deb822 list.
    awk '/^URIs:/ {u=$2} /^Suites:/ {s=""; for (i=2;i<=NF;i++) s=s" "$i}
         /^Components:/ {c=""; for (i=2;i<=NF;i++) c=c" "$i}
         /^$/ {flush()} END {flush()}
         function flush(  n,a,i) { if (u=="") return; n=split(s,a," ");
           for (i=1;i<=n;i++) print "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] " u " " a[i] c;
           u="" }' "$sources" >"$apt_dir/sources.list"
  else
    grep -h '^deb ' /etc/apt/sources.list 2>/dev/null | sed 's/^deb /deb-src /' >"$apt_dir/sources.list" || true
  fi
  local base_suite
  base_suite=$(awk '{print $4; exit}' "$apt_dir/sources.list")
  local opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
              -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache::Archives=$apt_dir/archives"
              -o Debug::NoLocking=1 -o APT::Sandbox::User=root)
  apt-get "${opts[@]}" update -qq
  mkdir -p "$dest"
  # The installed version when the archive still has it, else the archive's current one
  # in the base suite (a later Debian revision of the same upstream release).
  (cd "$dest" &&
     { apt-get "${opts[@]}" source --download-only -qq "$pkg${version:+=$version}" 2>/dev/null ||
       apt-get "${opts[@]}" source --download-only -qq "$pkg/$base_suite"; } &&
     dpkg-source -x --no-check ./*.dsc src >/dev/null)
  rm -rf "$apt_dir"
}

# The Debian version of an installed package, so the Windows build uses the same source.
win_installed_version() { dpkg-query -W -f='${Version}' "$1"; }
