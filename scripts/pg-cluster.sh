#!/usr/bin/env bash
# start DIR PORT: a throw-away PostgreSQL cluster on 127.0.0.1:PORT in DIR.
# stop DIR: stops it and removes DIR.
set -euo pipefail

bindir=$(dirname "$(dpkg -L postgresql-15 2>/dev/null | grep '/bin/initdb$' | head -n1)")
as_pg() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

case "$1" in
start)
  dir=$2 port=$3
  mkdir -p "$dir"
  if [ "$(id -u)" -eq 0 ]; then chown postgres:postgres "$dir"; fi
  as_pg "$bindir/initdb" -D "$dir/data" -A trust -U postgres -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1
  # One login that must give a password, for the tests of the password prompt
  # (they create the role tavo_pw); every other login is trusted.
  sed -i '1i host all tavo_pw 127.0.0.1/32 scram-sha-256' "$dir/data/pg_hba.conf"
  as_pg "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w start \
    -o "-p $port -c listen_addresses=127.0.0.1 -k $dir -c fsync=off -c synchronous_commit=off -c full_page_writes=off" >/dev/null
  ;;
stop)
  dir=$2
  if [ -d "$dir/data" ]; then
    as_pg "$bindir/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
  ;;
esac
