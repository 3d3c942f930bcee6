# Sourced by the test scripts. stage NAME COMMAND...: runs COMMAND and notes how long it took under
# NAME, in the file KELPA_STAGES names (standard error when unset); answers COMMAND's status.
stage() {
  local name="$1" start=$SECONDS status=0
  shift
  "$@" || status=$?
  printf '%-36s %5d s%s\n' "$name" $((SECONDS - start)) "$( ((status)) && echo "  (failed: $status)")" \
    >>"${KELPA_STAGES:-/dev/stderr}"
  return "$status"
}
