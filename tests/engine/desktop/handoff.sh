#!/bin/sh
# The test desktop's program for mailto: addresses: writes what it was given.
printf '%s' "$1" > "$VESKO_TEST_HANDOFF"
