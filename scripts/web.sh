#!/usr/bin/env bash
# Builds the web version (the `web` preset: Emscripten, WebGL2) and serves it on this machine:
#   ./scripts/web.sh [--port N]      then open http://127.0.0.1:N/ (8080 unless told)
# build/web/site, what the page loads and nothing else, is a plain static site; any static file
# server can serve it.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

port=8080
while (($# > 0)); do
    case $1 in
        --port)
            [[ $# -ge 2 ]] || { echo "web.sh: --port needs a value" >&2; exit 2; }
            port=$2
            shift 2
            ;;
        -h | --help)
            echo "usage: ./scripts/web.sh [--port N]"
            exit 0
            ;;
        *)
            echo "web.sh: unknown argument '$1' (usage: ./scripts/web.sh [--port N])" >&2
            exit 2
            ;;
    esac
done

bash scripts/deps.sh
cmake --preset web
cmake --build --preset web -j "$(nproc)"
# The server runs on sirv, pinned in web/package-lock.json. npm comes with the machine's Node.js;
# with Debian's own nodejs it is a package of its own.
if ! command -v npm >/dev/null; then
    as_root=()
    [[ $(id -u) -ne 0 ]] && as_root=(sudo)
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends npm
fi
(cd web && npm ci --no-audit --no-fund)
# Ctrl-C stops the server.
exec node web/serve.mjs --port "$port" --dir build/web/site
