#!/usr/bin/env bash
# Unpacks the Debian package into a scratch root and runs the programs from there, as a user who
# installed it would: they must find their private libraries through their run path alone, never
# in the build folder, and the package must carry everything its file list promises.
set -euo pipefail
package="$1"
[ -f "$package" ] || { echo "no package $package: build it with scripts/package" >&2; exit 1; }

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
root="$scratch/root"
dpkg -x "$package" "$root"
unset LD_LIBRARY_PATH SARNIX_D2XX SARNIX_SIM_SCENARIO SARNIX_SIM_TRACE
export XDG_CONFIG_HOME="$scratch/config" TMPDIR="$scratch"

fail() { echo "FAIL: $*" >&2; exit 1; }

# Every file the package is expected to bring.
libdir="$(find "$root/usr/lib" -type d -name sarnix-monitor)"
[ -n "$libdir" ] || fail "no private library folder"
for file in usr/bin/SarnixApp usr/bin/sarnixctl \
    usr/share/man/man1/SarnixApp.1.gz usr/share/man/man1/sarnixctl.1.gz \
    usr/share/bash-completion/completions/sarnixctl \
    usr/share/applications/sarnix-monitor.desktop usr/share/icons/hicolor/scalable/apps/sarnix-monitor.svg \
    usr/share/mime/packages/sarnix-monitor-mime.xml usr/share/metainfo/invalid.sarnix_monitor.SarnixMonitor.metainfo.xml \
    lib/udev/rules.d/60-sarnix.rules \
    usr/share/doc/sarnix-monitor/copyright usr/share/doc/sarnix-monitor/changelog.gz \
    usr/share/doc/sarnix-monitor/user-guide.md; do
  [ -f "$root/$file" ] || fail "missing /$file"
done
for library in libvosklib.so libvoskswlib.so libsarnixd2xx.so; do
  [ -f "$libdir/$library" ] || fail "missing $library in ${libdir#"$root"}"
done

# The driver layer resolves from the scratch root.
for program in SarnixApp sarnixctl; do
  resolved="$(realpath -e "$(ldd "$root/usr/bin/$program" | awk '/libsarnixd2xx/ {print $3}')")"
  [ "$resolved" = "$libdir/libsarnixd2xx.so" ] || fail "$program finds its driver layer at '$resolved'"
done

echo "== sarnixctl --simulate info"
info="$("$root/usr/bin/sarnixctl" --simulate info)" || fail "sarnixctl --simulate info"
echo "$info"
grep -q "KV-Taliq" <<<"$info" || fail "sarnixctl identified no Taliq chip"
grep -q "v2.1.4.0" <<<"$info" || fail "sarnixctl read no Morva firmware version"

echo "== SarnixApp --version"
"$root/usr/bin/SarnixApp" --version || fail "SarnixApp --version"

echo "== SarnixApp --simulate --screenshot"
QT_QPA_PLATFORM=offscreen "$root/usr/bin/SarnixApp" --simulate --screenshot "$scratch/shot.png" --measure 1 \
  || fail "the screenshot run"
file "$scratch/shot.png" | tee /dev/stderr | grep -q "PNG image data, 690 x 780" || fail "no picture of the main window"

echo "== man sarnixctl"
zcat "$root/usr/share/man/man1/sarnixctl.1.gz" | grep -q 'marker byte 0x99' || fail "sarnixctl(1) lacks the commands' own help"
zcat "$root/usr/share/man/man1/SarnixApp.1.gz" | grep -q 'screenshot' || fail "SarnixApp(1) lacks the options"
echo "PASS"
