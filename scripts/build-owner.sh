# Sourced by the scripts that build. Run through sudo, they give the build
# folders back to the user who called sudo, so that a later build as that
# user (the README's "Installing") can still write them. Run by root itself
# or by a user, they change nothing.
give_builds_back() {
    if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_UID:-}" ] && [ "${SUDO_UID}" != 0 ]; then
        local folder
        for folder in build build-asan build-tsan; do
            if [ -e "$folder" ]; then
                chown -R "$SUDO_UID:${SUDO_GID:-$SUDO_UID}" "$folder"
            fi
        done
    fi
}
trap give_builds_back EXIT
