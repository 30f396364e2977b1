#!/bin/bash
# Runs its arguments in a private network view for the tests:
#   - a fresh test certificate authority and the certificates of the fake
#     platform (tests/fake_platform/server.py), made for this run only;
#   - the system trust bundle (/etc/ssl/certs/ca-certificates.crt) seen as the
#     usual bundle plus that authority;
#   - /etc/hosts seen with every test host name on 127.0.0.1.
# Both files are bind-mounted in a private mount namespace, so the program
# under test sees them exactly as production code does, and nothing changes
# outside. The temporary directory is removed at the end; the exit status is
# the command's.
#
# The command receives:
#   RUVO_TEST_CA         the test authority's certificate (PEM)
#   RUVO_TEST_CERT_DIR   the directory of every certificate and key
#   RUVO_FAKE_PLATFORM   the path of server.py
set -u

if [ $# -eq 0 ]; then
    echo "usage: $0 COMMAND [ARGUMENT...]" >&2
    exit 2
fi

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd) || exit 1
system_bundle=/etc/ssl/certs/ca-certificates.crt

# Every name the tests use; each one resolves to 127.0.0.1. The discovery
# scenarios are served on <scenario>.tavi.test (see server.py --list-hosts,
# which the self-test compares with this list).
test_hosts=(
    tavi.test autre.test other.tavi.test
    expired.tavi.test wrong.tavi.test untrusted.tavi.test slow.tavi.test
    healthy.tavi.test slow-head.tavi.test data-down.tavi.test status-503.tavi.test
    redirect-301.tavi.test redirect-302.tavi.test html.tavi.test json-array.tavi.test
    object-without-keys.tavi.test tovi-web.tavi.test service-wrong-case.tavi.test
    service-trailing-space.tavi.test reachable-string.tavi.test head-never.tavi.test
    body-stall.tavi.test body-huge.tavi.test body-huge-length.tavi.test
)

fail() {
    echo "test_network: $*" >&2
    exit 1
}

for tool in openssl unshare mount python3; do
    command -v "$tool" >/dev/null || fail "$tool is missing"
done
[ -f "$system_bundle" ] || fail "$system_bundle does not exist"
[ "$(id -u)" -eq 0 ] || fail "must run as root (it bind-mounts in a private mount namespace)"

work=$(mktemp -d "${TMPDIR:-/tmp}/ruvo-network.XXXXXX") || exit 1
command_pid=""
cleanup() {
    [ -n "$command_pid" ] && kill -TERM "$command_pid" 2>/dev/null && wait "$command_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

certs="$work/certs"
ca_dir="$work/ca"
mkdir -p "$certs" "$ca_dir/issued"
chmod 755 "$work" "$certs"
: >"$ca_dir/index.txt"
echo 1000 >"$ca_dir/serial"

cat >"$ca_dir/openssl.cnf" <<EOF
[ ca ]
default_ca = test_ca

[ test_ca ]
database = $ca_dir/index.txt
new_certs_dir = $ca_dir/issued
serial = $ca_dir/serial
default_md = sha256
policy = any_name
unique_subject = no
copy_extensions = none
email_in_dn = no

[ any_name ]
commonName = supplied

[ authority ]
basicConstraints = critical, CA:TRUE
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash

[ server ]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature, keyEncipherment
extendedKeyUsage = serverAuth
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
subjectAltName = \${ENV::RUVO_SAN}
EOF

# UTC time `offset` from now, as the certificate tools want it.
when() {
    date -u -d "$1" +%Y%m%d%H%M%SZ
}

new_key() {
    openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$certs/$1.key" 2>/dev/null \
        || fail "cannot make the key $1"
}

# sign NAME COMMON_NAME SUBJECT_ALT_NAMES START END: NAME.pem, signed by the test CA.
sign() {
    new_key "$1"
    openssl req -new -key "$certs/$1.key" -subj "/CN=$2" -out "$ca_dir/$1.csr" 2>/dev/null \
        || fail "cannot make the request $1"
    RUVO_SAN="$3" openssl ca -batch -notext -config "$ca_dir/openssl.cnf" \
        -cert "$certs/ca.pem" -keyfile "$certs/ca.key" -extensions server \
        -startdate "$(when "$4")" -enddate "$(when "$5")" \
        -in "$ca_dir/$1.csr" -out "$certs/$1.pem" >"$ca_dir/$1.log" 2>&1 \
        || { cat "$ca_dir/$1.log" >&2; fail "cannot sign $1"; }
}

# The authority: valid from a week ago, so every certificate below lies within it.
new_key ca
openssl req -new -key "$certs/ca.key" -out "$ca_dir/ca.csr" \
    -subj "/O=Ruvo tests/CN=Ruvo test CA $(od -An -N6 -tx1 /dev/urandom | tr -d ' \n')" 2>/dev/null \
    || fail "cannot make the authority request"
RUVO_SAN="" openssl ca -batch -notext -selfsign -config "$ca_dir/openssl.cnf" \
    -keyfile "$certs/ca.key" -extensions authority \
    -startdate "$(when '-7 days')" -enddate "$(when '+30 days')" \
    -in "$ca_dir/ca.csr" -out "$certs/ca.pem" >"$ca_dir/ca.log" 2>&1 \
    || { cat "$ca_dir/ca.log" >&2; fail "cannot make the authority"; }

sign server tavi.test "DNS:tavi.test,DNS:*.tavi.test,DNS:autre.test,DNS:other.tavi.test,IP:127.0.0.1" \
    '-1 hour' '+30 days'
sign expired expired.tavi.test "DNS:expired.tavi.test" '-3 days' '-1 day'
sign wrong someone-else.test "DNS:someone-else.test" '-1 hour' '+30 days'

# Not signed by the test authority: nobody trusts it.
new_key untrusted
openssl req -x509 -new -key "$certs/untrusted.key" -days 30 -subj "/CN=untrusted.tavi.test" \
    -addext "subjectAltName=DNS:untrusted.tavi.test" -addext "basicConstraints=critical,CA:FALSE" \
    -addext "extendedKeyUsage=serverAuth" -out "$certs/untrusted.pem" 2>/dev/null \
    || fail "cannot make the untrusted certificate"
chmod 644 "$certs"/*

# The files seen inside: the system bundle plus the authority, the hosts file
# plus the test names, and a name service configuration that reads files first.
{ cat "$system_bundle"; echo; cat "$certs/ca.pem"; } >"$work/ca-certificates.crt"
{ cat /etc/hosts; echo; echo "# Ruvo test network"; printf '127.0.0.1 %s\n' "${test_hosts[@]}"; } >"$work/hosts"
chmod 644 "$work/ca-certificates.crt" "$work/hosts"
nsswitch=""
first_source=$(awk '$1 == "hosts:" { print $2; exit }' /etc/nsswitch.conf 2>/dev/null)
if [ "$first_source" != files ]; then
    sed -E 's/^hosts:.*/hosts: files dns/' /etc/nsswitch.conf >"$work/nsswitch.conf" 2>/dev/null \
        || echo "hosts: files dns" >"$work/nsswitch.conf"
    grep -q '^hosts:' "$work/nsswitch.conf" || echo "hosts: files dns" >>"$work/nsswitch.conf"
    chmod 644 "$work/nsswitch.conf"
    nsswitch="$work/nsswitch.conf"
fi
# A name service cache daemon answers from outside the namespace: hide its socket.
nscd_dir=""
for dir in /run/nscd /var/run/nscd; do
    [ -d "$dir" ] && { nscd_dir=$(readlink -f "$dir"); mkdir -p "$work/empty"; break; }
done

export RUVO_TEST_CA="$certs/ca.pem"
export RUVO_TEST_CERT_DIR="$certs"
export RUVO_FAKE_PLATFORM="$here/server.py"

# shellcheck disable=SC2016
unshare --mount --propagation private -- /bin/bash -c '
    set -e
    mount --bind "$1" /etc/ssl/certs/ca-certificates.crt
    mount --bind "$2" /etc/hosts
    [ -z "$3" ] || mount --bind "$3" /etc/nsswitch.conf
    [ -z "$4" ] || mount --bind "$5" "$4"
    shift 5
    set +e
    exec "$@"
' test_network "$work/ca-certificates.crt" "$work/hosts" "$nsswitch" "$nscd_dir" "$work/empty" "$@" &
command_pid=$!
wait "$command_pid"
status=$?
command_pid=""
exit "$status"
