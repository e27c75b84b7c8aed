# Sourced by the scripts in tools/: puts the project's own Node.js and npm first on PATH when
# tools/setup.sh has installed them (it does where the system's Node.js is older than 22).
voltwise_node_bin="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/node/node_modules/.bin"
if [ -x "$voltwise_node_bin/node" ]; then
  case ":$PATH:" in
    *":$voltwise_node_bin:"*) ;;
    *) export PATH="$voltwise_node_bin:$PATH" ;;
  esac
fi
unset voltwise_node_bin
