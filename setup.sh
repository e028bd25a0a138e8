#!/usr/bin/env bash
# The first command on a fresh Debian machine, which needs nothing but this tree and bash:
# installs every package the given make goals need (make included), all in one round before
# any build, then runs make with them. Without root or sudo it stops first, naming the line
# to run as root. Usage: ./setup.sh [GOAL...]   e.g. ./setup.sh run, ./setup.sh test
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/deps.sh "$@"
exec make "$@"
