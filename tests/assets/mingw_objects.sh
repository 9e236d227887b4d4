#!/bin/sh
# Compiles one generated table for Windows and checks that its streams land in read-only data
# under the name the table refers to.
set -eu
cxx=$1 nm=$2 objdump=$3 gen=$4 include=$5
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$cxx" -std=c++20 -c "$gen/fixture_blob.cpp" -o "$out/blob.o"
"$cxx" -std=c++20 -Wall -Wextra -Wpedantic -Wconversion -Werror -I"$include" -I"$gen/include" \
  -c "$gen/fixture_table.cpp" -o "$out/table.o"
"$nm" "$out/blob.o" | grep -q ' R kelo_assets_fixture_blob$' || {
  echo "blob symbol is not in read-only data:"; "$nm" "$out/blob.o"; exit 1; }
"$nm" "$out/table.o" | grep -q ' U kelo_assets_fixture_blob$' || {
  echo "table does not refer to the blob symbol:"; "$nm" "$out/table.o"; exit 1; }
size=$(stat -c %s "$gen/fixture.bin")
hex=$("$objdump" -h "$out/blob.o" | awk '$2 == ".rdata" { print $3; exit }')
[ -n "$hex" ] && [ $((0x$hex)) -ge "$size" ] || {
  echo "no .rdata section holds the $size blob bytes"; "$objdump" -h "$out/blob.o"; exit 1; }
