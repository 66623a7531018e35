# Sourced by the packaging tests: `fail`, and `fresh_user COMMAND...`, which runs a command as a
# user with a fresh home under $work, no registry of their own and nothing set up (as nobody when
# the test runs as root). Needs $work; makes $home, $out and $runtime, which the user owns.

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

chmod 755 "$work"
home=$work/home
out=$work/out
runtime=$work/run
mkdir -p "$home" "$out" "$runtime"
chmod 700 "$runtime"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  chown 65534:65534 "$home" "$out" "$runtime"
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi

fresh_user() {
  "${as_user[@]}" env -i PATH=/usr/bin:/bin LANG=C.UTF-8 HOME="$home" \
    XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$runtime" "$@"
}
