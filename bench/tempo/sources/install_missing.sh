# Sourced by the sources' generators: install_missing PACKAGE... installs those of the Debian
# packages that are not installed yet (as root; SKIP_APT=1 skips it, for a machine set up already).
install_missing() {
    [ "${SKIP_APT:-0}" = 1 ] && return 0
    local missing=() p
    for p in "$@"; do
        [ "$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null)" = installed ] || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    [ "$(id -u)" -eq 0 ] || { echo "missing packages: ${missing[*]} (run as root, or install them)" >&2; return 1; }
    # Only what is named: the data packages merely recommend their games.
    export DEBIAN_FRONTEND=noninteractive
    apt-get install -y -q --no-install-recommends "${missing[@]}" ||
        { apt-get update -q && apt-get install -y -q --no-install-recommends "${missing[@]}"; }
}
