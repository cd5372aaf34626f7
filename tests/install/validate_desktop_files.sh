#!/usr/bin/env bash
# validate_desktop_files.sh DESKTOP_FILE METAINFO_FILE: both validate with no error
# and no warning (desktop-file-validate; appstreamcli validate --no-net).
set -uo pipefail
desktop=$1
metainfo=$2
status=0

if ! out=$(desktop-file-validate "$desktop" 2>&1) || [ -n "$out" ]; then
  echo "desktop-file-validate $desktop:"
  echo "$out"
  status=1
fi

out=$(appstreamcli validate --no-net "$metainfo" 2>&1)
rc=$?
if [ $rc -ne 0 ] || grep -qE '^(E|W):' <<<"$out"; then
  echo "appstreamcli validate --no-net $metainfo (exit $rc):"
  echo "$out"
  status=1
fi
exit $status
