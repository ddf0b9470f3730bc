#!/usr/bin/env bash
# debian_package_test.sh SOURCE BUILD VERSION: builds the package from BUILD and checks
# it as a school's administrator would meet it. Every check runs; the failures are
# listed and make the exit status 1.
set -uo pipefail
source_dir=$1 build_dir=$2 version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
check() {
  local what=$1
  shift
  if ! "$@" >"$work/check.log" 2>&1; then
    echo "FAILED: $what" >&2
    cat "$work/check.log" >&2
    failures=$((failures + 1))
  fi
}

packaging=$source_dir/packaging
check "the desktop entry is valid" desktop-file-validate "$packaging/org.klaviatura.Klaviatura.desktop"
check "the AppStream metadata is valid" \
  appstreamcli validate --no-net "$packaging/org.klaviatura.Klaviatura.metainfo.xml"

if ! cpack -G DEB -B "$work/out" --config "$build_dir/CPackConfig.cmake" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  echo "FAILED: cpack made no package" >&2
  exit 1
fi
deb=$(echo "$work"/out/klaviatura_"$version"_*.deb)
check "lintian finds no error" lintian --fail-on error "$deb"
# Built with Debian's hardening flags: lintian's hardening tags, shown at every level, are
# absent, and the program is bound at once, its stack protected and its calls fortified.
# lintian itself must run: a failed run (an unknown tag, a broken package) is no pass.
check "lintian finds nothing to harden" sh -c "tags=\$(lintian -I --tags \
  hardening-no-bindnow,hardening-no-fortify-functions,hardening-no-relro,hardening-no-pie \
  '$deb' 2>/dev/null) && test -z \"\$tags\" || { echo \"\$tags\"; exit 1; }"
check "shlibdeps named the libraries" sh -c "dpkg-deb -f '$deb' Depends | grep -q 'libc6'"

# Unpacked in a scratch folder, the program runs from there.
dpkg -x "$deb" "$work/unpacked"
check "the unpacked program gives its version" \
  sh -c "test \"\$('$work/unpacked/usr/bin/klaviatura' --version)\" = 'klaviatura $version'"
check "the installed example list passes" "$work/unpacked/usr/bin/klaviatura" \
  --check-exercises "$work/unpacked/usr/share/klaviatura/example-exercises.txt"
for file in usr/share/man/man1/klaviatura.1.gz usr/share/man/ru/man1/klaviatura.1.gz \
  usr/share/locale/ru/LC_MESSAGES/klaviatura.mo \
  usr/share/applications/org.klaviatura.Klaviatura.desktop \
  usr/share/metainfo/org.klaviatura.Klaviatura.metainfo.xml \
  usr/share/icons/hicolor/scalable/apps/org.klaviatura.Klaviatura.svg \
  usr/share/doc/klaviatura/copyright; do
  check "the package holds /$file" test -s "$work/unpacked/$file"
done

program=$work/unpacked/usr/bin/klaviatura
check "the program is bound at once" sh -c "readelf -d '$program' | grep -q 'FLAGS.*BIND_NOW'"
check "the program's stack is protected" sh -c "nm -D '$program' | grep -q __stack_chk_fail"
check "the program's calls are fortified" sh -c "nm -D '$program' | grep -q '__[a-z]*_chk@'"
check "the licence is GPL-3.0-or-later" \
  grep -q '^License: GPL-3.0-or-later' "$work/unpacked/usr/share/doc/klaviatura/copyright"

# The unpacked program finds its own catalogue beside it: Russian under a Russian locale
# (the machine's, else one made here), English under C.
if ! locale -a 2>/dev/null | grep -qix 'ru_RU.utf8'; then
  mkdir -p "$work/locales"
  localedef -i ru_RU -f UTF-8 "$work/locales/ru_RU.UTF-8" >/dev/null 2>&1 &&
    export LOCPATH=$work/locales
fi
check "the unpacked program speaks Russian under ru_RU.UTF-8" sh -c \
  "env LANG=ru_RU.UTF-8 LC_ALL= LC_MESSAGES= LANGUAGE= '$program' --volume=x 2>&1 |
    grep -q '^klaviatura: после --volume нужно целое число от 0 до 100'"
check "the unpacked program speaks English under C" sh -c \
  "env LANG=C LC_ALL= LC_MESSAGES= '$program' --volume=x 2>&1 |
    grep -q '^klaviatura: --volume takes a whole number from 0 to 100'"
unset LOCPATH

# Installed with dpkg into an empty root of its own, then removed: nothing stays.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
dpkg_() { dpkg --root="$root" --force-depends --force-script-chrootless "$@"; }
check "dpkg installs it" dpkg_ -i "$deb"
check "dpkg installed the program" test -x "$root/usr/bin/klaviatura"
check "dpkg removes it" dpkg_ --purge klaviatura
check "nothing is left behind" sh -c "! find '$root' -path '$root/var' -prune -o -type f -print | grep -q ."

if ((failures > 0)); then
  echo "$failures package checks failed" >&2
  exit 1
fi
echo "every package check passed"
