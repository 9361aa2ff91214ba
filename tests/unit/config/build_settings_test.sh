#!/bin/bash
# Configures a project with the application's build settings in a temporary folder:
#   - a PANEL_KONAK that is not a lower-case host name stops the configuration with its message;
#   - a changed config/guncelleme.pub reaches an existing build folder on its next build, unless
#     GUNCELLEME_PUBKEY was given.
# Usage: build_settings_test.sh <source dir> <cmake>
set -u
source_dir=$1
cmake=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

mkdir -p "$work/src/config"
cp "$source_dir/tests/unit/config/fixture/CMakeLists.txt" "$work/src/"

# The key file as config/guncelleme.pub holds it: the base64 of a Minisign public-key file.
write_key() {
  printf 'untrusted comment: minisign public key %s\n%s\n' "$1" "$2" | base64 -w0 >"$work/src/config/guncelleme.pub"
  echo >>"$work/src/config/guncelleme.pub"
}

configure() {
  local build=$1
  shift
  "$cmake" -S "$work/src" -B "$work/$build" -G Ninja -DKOVREM_SOURCE_DIR="$source_dir" "$@" >"$work/log" 2>&1
}

generated_key() {
  sed -n 's/.*GUNCELLEME_PUBKEY = "\(.*\)";/\1/p' "$work/$1/derleme_ayarlari.h"
}

write_key 1111111111111111 RWQfirst
first=$(tr -d '\n' <"$work/src/config/guncelleme.pub")
write_key 2222222222222222 RWQsecond
second=$(tr -d '\n' <"$work/src/config/guncelleme.pub")

# --- PANEL_KONAK ---
for host in Panel.Kovrem.Test 'panel"x.test' 'panel.kovrem.test/x' 'panel.kovrem.test:443' '' '-panel.test' \
  'panel-.test' 'panel..test' '.panel.test' 'panel.test.' 'pan el.test' "$(printf 'a%.0s' {1..64}).test"; do
  rm -rf "$work/bad"
  if configure bad -DPANEL_KONAK="$host"; then
    fail "PANEL_KONAK \"$host\" was accepted"
  elif ! grep -q "PANEL_KONAK must be a lower-case host name" "$work/log"; then
    fail "PANEL_KONAK \"$host\": no clear message"; cat "$work/log"
  elif [ -e "$work/bad/derleme_ayarlari.h" ]; then
    fail "PANEL_KONAK \"$host\": the settings header was written"
  fi
done
for host in panel.kovrem.test kovrem.dunroyazilim.com localhost 127.0.0.1 x-1.a.b "$(printf 'a%.0s' {1..63}).test"; do
  rm -rf "$work/good"
  configure good -DPANEL_KONAK="$host" || { fail "PANEL_KONAK \"$host\" was refused"; cat "$work/log"; continue; }
  grep -qF "PANEL_KONAK = \"$host\";" "$work/good/derleme_ayarlari.h" || fail "PANEL_KONAK \"$host\" not written"
done
rm -rf "$work/bad"
configure bad -DUYGULAMA_KIMLIGI='com.example/../x' && fail "UYGULAMA_KIMLIGI with a path was accepted"

# --- the key file ---
write_key 1111111111111111 RWQfirst
configure keys || { fail "configure with the key file"; cat "$work/log"; }
[ "$(generated_key keys)" = "$first" ] || fail "the first key is not the one generated"
write_key 2222222222222222 RWQsecond
"$cmake" --build "$work/keys" >"$work/log" 2>&1 || { fail "build after the key changed"; cat "$work/log"; }
[ "$(generated_key keys)" = "$second" ] || fail "a changed key file did not reach the existing build: $(generated_key keys)"

# A folder whose cache holds the file's content, as earlier builds left it, follows the file too.
write_key 1111111111111111 RWQfirst
rm -rf "$work/old"
configure old -DGUNCELLEME_PUBKEY="$first" || fail "configure with the cached key"
write_key 2222222222222222 RWQsecond
"$cmake" --build "$work/old" >"$work/log" 2>&1
[ "$(generated_key old)" = "$second" ] || fail "a cached copy of the key file won over the file"

# A key given explicitly wins over the file, also after the file changes.
explicit=$(printf 'untrusted comment: test\nRWQexplicit\n' | base64 -w0)
rm -rf "$work/given"
configure given -DGUNCELLEME_PUBKEY="$explicit" || fail "configure with an explicit key"
write_key 3333333333333333 RWQthird
"$cmake" --build "$work/given" >"$work/log" 2>&1
[ "$(generated_key given)" = "$explicit" ] || fail "the explicit key was replaced by the file"

rm -rf "$work/bad"
configure bad -DGUNCELLEME_PUBKEY='abc"def' && fail "a key that is not base64 was accepted"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo ok
