#!/usr/bin/env bash
# Set up, build and play in the browser: builds the page and serves it on this machine only
# through Debian's nginx, from the config a host uses (web/nginx/velquo.conf), printing the
# address to open. nginx runs as the user who started it, with its pid, temporary files and
# error log in a scratch folder of its own, removed when it stops (Ctrl+C).
#
#   scripts/serve_web.sh [PORT]                      builds the page, serves it (8000 unless given)
#   scripts/serve_web.sh --site FOLDER [--port PORT] [--at /PATH/]
#                                                    serves a built folder as it is
#
# PORT 0 takes a free port. With --at the folder answers under that path, as on a host that
# keeps other pages beside it. The first line on standard output is the address, once nginx
# listens; every request goes to standard error as it is answered, as
#   "GET /path HTTP/1.1" STATUS BYTES
# with every byte sent for it, headers included (what a visit costs, as the page's tests and
# benchmark count it).
set -euo pipefail
cd "$(dirname "$0")/.."
usage() {
    echo "usage: scripts/serve_web.sh [PORT] | --site FOLDER [--port PORT] [--at /PATH/]" >&2
    exit 2
}
port=8000
site=
at=/
if (($# == 1)) && [[ $1 != --* ]]; then
    port=$1
elif (($# > 0)); then
    while (($# > 0)); do
        (($# >= 2)) || usage
        case $1 in
            --site) site=$2 ;;
            --port) port=$2 ;;
            --at) at=$2 ;;
            *) usage ;;
        esac
        shift 2
    done
    [[ -n $site ]] || usage
fi
if ! [[ $port =~ ^[0-9]+$ ]] || ((port > 65535)) || [[ ! $at =~ ^/([A-Za-z0-9._-]+/)*$ ]]; then
    usage
fi
if [[ -z $site ]]; then
    site=$(scripts/build_web.sh)
fi
site=$(realpath -e "$site")
config=$(realpath web/nginx/velquo.conf)
config_http=$(realpath web/nginx/velquo-http.conf)
brotli=/usr/lib/nginx/modules/ngx_http_brotli_static_module.so
for needed in /usr/sbin/nginx "$brotli"; do
    [[ -e $needed ]] || {
        echo "serve_web.sh: no $needed: run scripts/setup.sh web" >&2
        exit 1
    }
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/velquo-nginx.XXXXXX")
nginx_pid=
# shellcheck disable=SC2317  # run by the exit trap
stop() {
    if [[ -n $nginx_pid ]]; then
        kill -TERM "$nginx_pid" 2>/dev/null || true
        wait "$nginx_pid" 2>/dev/null || true
    fi
    rm -rf "$scratch"
}
trap stop EXIT
trap 'exit 0' INT TERM

# At a sub-path the folder is reached through a link named after the path, as a host would
# place it under its own root.
root=$site
outside=
if [[ $at != / ]]; then
    outside="location / { return 404; }"  # the host's other pages, none here
    root=$scratch/www
    mkdir -p "$root$(dirname "${at%/}")"
    ln -s "$site" "$root${at%/}"
fi

# Run as root (a container), the workers would become "nobody" and might not read the folder.
user=
if ((EUID == 0)); then
    user="user $(id -un) $(id -gn);"
fi

# nginx opens its access log by name, which a pipe to this script's caller has not: the log is
# a named pipe that this script copies to its standard error as nginx writes each line.
mkfifo "$scratch/access.log"
cat "$scratch/access.log" >&2 &

# A free port when asked for 0: one the system gives, then released for nginx. Another
# program may take it meanwhile; nginx then fails to bind and the next port is tried.
free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

for _ in 1 2 3 4 5 6 7 8; do
    listen=$port
    ((port != 0)) || listen=$(free_port)
    cat >"$scratch/nginx.conf" <<EOF
load_module $brotli;
$user
worker_processes 2;
pid $scratch/nginx.pid;
error_log $scratch/error.log warn;
daemon off;
events {
    worker_connections 512;
}
http {
    log_format velquo '"\$request" \$status \$bytes_sent';
    access_log $scratch/access.log velquo;
    client_body_temp_path $scratch/body;
    proxy_temp_path $scratch/proxy;
    fastcgi_temp_path $scratch/fastcgi;
    uwsgi_temp_path $scratch/uwsgi;
    scgi_temp_path $scratch/scgi;
    client_header_timeout 10s;
    server_tokens off;
    include $config_http;
    sendfile on;
    tcp_nodelay on;
    server {
        listen 127.0.0.1:$listen;
        server_name localhost;
        $outside
        location $at {
            root $root;
            include $config;
        }
    }
}
EOF
    rm -f "$scratch/nginx.pid"
    /usr/sbin/nginx -p "$scratch" -c "$scratch/nginx.conf" -e "$scratch/error.log" &
    nginx_pid=$!
    # nginx writes its pid file once its socket listens.
    while [[ ! -s $scratch/nginx.pid ]] && kill -0 "$nginx_pid" 2>/dev/null; do
        sleep 0.02
    done
    if [[ -s $scratch/nginx.pid ]]; then
        echo "Velquo is at http://127.0.0.1:$listen$at (Ctrl+C stops the server)"
        wait "$nginx_pid"
        exit
    fi
    wait "$nginx_pid" || true
    nginx_pid=
    if ((port != 0)) || ! grep -q "Address already in use" "$scratch/error.log"; then
        break
    fi
done
cat "$scratch/error.log" >&2
exit 1
