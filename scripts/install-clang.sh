#!/bin/sh
# Installs Debian's clang with its sanitizer and libFuzzer runtimes (the fuzz build), when missing.
exec "$(dirname "$0")/install-deps.sh" clang libclang-rt-dev
