#!/usr/bin/env bash
# Runs a Windows test program under Wine, for ctest and its test discovery. A program that dies
# while Windows loads it (a DLL not found, or one that fails to start) prints nothing of its own,
# and Wine keeps its loader's errors to itself: those are let through here, and a program that
# fails is always told with its exit status, so that no test fails without a word.
set -u
export WINEDEBUG=-all,err+module
wine "$@"
status=$?
if ((status != 0)); then
  # Wine hands a Windows status on as its low byte.
  case $status in
    3) why=" (aborted)" ;;
    5) why=" (0xC0000005: an access violation)" ;;
    53) why=" (0xC0000135: a DLL it needs was not found)" ;;
    66) why=" (0xC0000142: a DLL it needs failed to start)" ;;
    *) why="" ;;
  esac
  program=${1##*/}
  echo "wine-test.sh: ${program##*\\} ended with exit status $status$why" >&2
fi
exit "$status"
