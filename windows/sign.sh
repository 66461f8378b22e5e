#!/usr/bin/env bash
# Signs Windows programs in place: sign.sh FILE...
#
# The certificate is the PKCS#12 file TIVLON_SIGN_PKCS12, its password
# TIVLON_SIGN_PASSWORD, both from the environment and never from the
# repository; the password reaches osslsigncode on its standard input, not
# on a command line. The signing time is SOURCE_DATE_EPOCH where it is set.
# With TIVLON_SIGN_KEEP, a copy of each signed file is left in that folder
# (the installer's compiler signs the uninstaller under a temporary name).
set -euo pipefail
if [ ! -f "${TIVLON_SIGN_PKCS12:-}" ]; then
    echo "sign.sh: TIVLON_SIGN_PKCS12 names no certificate file ('${TIVLON_SIGN_PKCS12:-}')" >&2
    exit 1
fi
for file in "$@"; do
    if ! printf '%s' "${TIVLON_SIGN_PASSWORD:-}" |
        osslsigncode sign -pkcs12 "$TIVLON_SIGN_PKCS12" -readpass - -n "Тивлон" -h sha256 \
            ${SOURCE_DATE_EPOCH:+-time "$SOURCE_DATE_EPOCH"} -in "$file" -out "$file.signed" >/dev/null; then
        echo "sign.sh: osslsigncode could not sign $file with $TIVLON_SIGN_PKCS12" >&2
        exit 1
    fi
    mv "$file.signed" "$file"
    if [ -n "${TIVLON_SIGN_KEEP:-}" ]; then
        mkdir -p "$TIVLON_SIGN_KEEP"
        cp "$file" "$TIVLON_SIGN_KEEP/"
    fi
done
