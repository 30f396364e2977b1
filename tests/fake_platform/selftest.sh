#!/bin/bash
# Checks the private network view and the fake platform with the system's own
# clients (curl, and GIO when python3-gi is there), trusting only what the
# system trust store says. Run it under test_network.sh:
#     tests/fake_platform/test_network.sh tests/fake_platform/selftest.sh
set -u

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd) || exit 1
if [ -z "${RUVO_TEST_CA:-}" ] || [ -z "${RUVO_FAKE_PLATFORM:-}" ]; then
    echo "selftest: run me under $here/test_network.sh" >&2
    exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/ruvo-selftest.XXXXXX") || exit 1
server_pid=""
cleanup() {
    exec 3>&- 4<&-
    [ -n "$server_pid" ] && wait "$server_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
ok() { echo "ok - $1"; }
not_ok() { echo "not ok - $1"; failures=$((failures + 1)); }
# expect NAME ACTUAL EXPECTED
expect() {
    if [ "$2" = "$3" ]; then ok "$1"; else not_ok "$1: got '$2', expected '$3'"; fi
}
# expect_match NAME TEXT PATTERN (an extended regular expression)
expect_match() {
    if printf '%s' "$2" | grep -Eq -- "$3"; then ok "$1"; else not_ok "$1: '$3' not in '${2:0:300}'"; fi
}

# The server: its stdin is a pipe held by fd 3, its first line comes through fd 4.
mkfifo "$work/stdin" "$work/stdout"
python3 "$RUVO_FAKE_PLATFORM" --port 0 --cert-dir "$RUVO_TEST_CERT_DIR" \
    --record "$work/records.jsonl" --max-lifetime 300 <"$work/stdin" >"$work/stdout" &
server_pid=$!
exec 3>"$work/stdin" 4<"$work/stdout"
read -r ready <&4
port=$(printf '%s' "$ready" | python3 -c 'import json, sys; print(json.load(sys.stdin)["port"])') \
    || { echo "selftest: the server did not start ($ready)" >&2; exit 1; }
echo "# fake platform on port $port"

# Every name the server knows resolves to 127.0.0.1 only, through getaddrinfo.
unresolved=""
for name in $(python3 "$RUVO_FAKE_PLATFORM" --list-hosts); do
    addresses=$(getent ahosts "$name" | awk '{ print $1 }' | sort -u | tr '\n' ' ')
    [ "$addresses" = "127.0.0.1 " ] || unresolved="$unresolved $name=[$addresses]"
done
expect "every test host name resolves to 127.0.0.1" "$unresolved" ""

# The system trust bundle is the system's plus the test authority.
bundle=/etc/ssl/certs/ca-certificates.crt
if grep -qF -- "$(sed -n 2p "$RUVO_TEST_CA")" "$bundle"; then
    ok "the system bundle holds the test authority"
else
    not_ok "the system bundle holds the test authority"
fi

# curl trusts the good certificate through the system bundle alone.
field() { python3 -c "import json, sys; d = json.load(sys.stdin); print(repr($1))"; }
for base in "https://tavi.test:$port" "https://healthy.tavi.test:$port" \
            "https://tavi.test:$port/s/healthy" "https://127.0.0.1:$port"; do
    body=$(curl -sS "$base/mobile/setup/")
    expect "healthy discovery at $base" "$(printf '%s' "$body" | field '(d["service"], d["reachable"], d["backend_reachable"])')" \
        "('tavi-web', True, True)"
done
expect "data-down discovery" \
    "$(curl -sS "https://data-down.tavi.test:$port/mobile/setup/" | field 'd["backend_reachable"]')" "False"
expect "status-503 discovery" \
    "$(curl -sS -o /dev/null -w '%{http_code}' "https://status-503.tavi.test:$port/mobile/setup/")" "503"

# Broken certificates: curl refuses each one (60: the peer's certificate failed verification).
for name in expired wrong untrusted; do
    curl -sS -o /dev/null "https://$name.tavi.test:$port/" 2>"$work/curl.err"
    status=$?
    expect "curl refuses $name.tavi.test ($(head -1 "$work/curl.err"))" "$status" 60
done

# GIO (glib-networking, WebKitGTK's TLS) sees the same, when its Python binding is there.
if /usr/bin/python3 -c 'import gi' 2>/dev/null; then
    expect "GIO trusts tavi.test" "$(/usr/bin/python3 "$here/gio_tls_probe.py" tavi.test "$port")" trusted
    expect "GIO trusts autre.test" "$(/usr/bin/python3 "$here/gio_tls_probe.py" autre.test "$port")" trusted
    expect "GIO: expired.tavi.test" "$(/usr/bin/python3 "$here/gio_tls_probe.py" expired.tavi.test "$port")" expired
    expect "GIO: wrong.tavi.test" "$(/usr/bin/python3 "$here/gio_tls_probe.py" wrong.tavi.test "$port")" bad-identity
    expect "GIO: untrusted.tavi.test" \
        "$(/usr/bin/python3 "$here/gio_tls_probe.py" untrusted.tavi.test "$port")" unknown-ca
else
    echo "# skipped the GIO checks: python3-gi is not installed"
fi

# Redirects answer with their target, which curl does not follow unless asked.
for code in 301 302; do
    expect "redirect-$code" \
        "$(curl -sS -o /dev/null -w '%{http_code} %{redirect_url}' "https://redirect-$code.tavi.test:$port/mobile/setup/")" \
        "$code https://tavi.test:$port/elsewhere"
done

expect_match "html discovery is a page" \
    "$(curl -sS -o /dev/null -w '%{content_type}' "https://html.tavi.test:$port/mobile/setup/")" '^text/html'

for name in body-huge body-huge-length; do
    size=$(curl -sS -o /dev/null -w '%{size_download}' "https://$name.tavi.test:$port/mobile/setup/")
    expect "$name is over 2 MiB" "$([ "${size:-0}" -gt 2097152 ] && echo yes || echo "no ($size)")" yes
done
expect_match "body-huge is chunked" \
    "$(curl -sS -D - -o /dev/null "https://body-huge.tavi.test:$port/mobile/setup/" | tr -d '\r')" \
    '^Transfer-Encoding: chunked$'

# Pages.
ruvo=$(curl -sS "https://tavi.test:$port/ruvo/?onglet=1")
expect_match "/ruvo/ is titled Ruvo" "$ruvo" '<title>Ruvo</title>'
expect_match "/ruvo/ offers TAVIAlerts" "$ruvo" 'window\.TAVIAlerts = \{info: .*success: .*error: '
expect_match "/ruvo/ shows its query" "$ruvo" '<code id="page-query">onglet=1</code>'
expect "tavi_alerts=0 leaves TAVIAlerts out" \
    "$(curl -sS "https://tavi.test:$port/ruvo/?tavi_alerts=0" | grep -c TAVIAlerts)" 0
expect_match "/ruvo/menu/ has the menu panel" "$(curl -sS "https://tavi.test:$port/ruvo/menu/")" \
    '<div class="tavi-app__menu-panel"><a[^>]*>Profil</a><a[^>]*>Déconnexion</a></div>'
links=$(curl -sS "https://tavi.test:$port/ruvo/links/")
expect_match "/ruvo/links/ links outside" "$links" "href=\"https://autre.test:$port/page\""
expect_match "/ruvo/links/ links the server settings" "$links" 'href="/__tavi_desktop_server_settings__"'
expect_match "/ruvo/frames/ has a cross-origin frame" "$(curl -sS "https://tavi.test:$port/ruvo/frames/")" \
    "src=\"https://autre.test:$port/embed\""

# Downloads.
pdf=$(curl -sS -D - -o "$work/rapport.pdf" "https://tavi.test:$port/cloud/files/42/rapport.pdf" | tr -d '\r')
expect_match "rapport.pdf is a PDF" "$pdf" '^Content-Type: application/pdf$'
expect_match "rapport.pdf is an attachment" "$pdf" '^Content-Disposition: attachment; filename="rapport.pdf"'
expect "rapport.pdf starts as a PDF" "$(head -c 5 "$work/rapport.pdf")" "%PDF-"
expect_match "the nameless file is octet-stream" \
    "$(curl -sS -o /dev/null -w '%{content_type}' "https://tavi.test:$port/cloud/files/")" '^application/octet-stream$'
curl -sS -o /dev/null "https://tavi.test:$port/cloud/files/slow.bin?stall=0" 2>/dev/null
expect "slow.bin is cut short (curl: partial file)" "$?" 18

# Records: what pages report, and what was asked.
expect "a report is accepted" "$(curl -sS -o /dev/null -w '%{http_code}' -H 'Content-Type: application/json' \
    --data '{"kind":"info","text":"Bonjour","page":"https://tavi.test/ruvo/"}' "https://tavi.test:$port/__test__/record")" 204
records=$(curl -sS "https://tavi.test:$port/__test__/records")
expect "the report is in the records" \
    "$(printf '%s' "$records" | field '[r["text"] for r in d if r["type"] == "report"]')" "['Bonjour']"
expect "the redirect targets were never asked" \
    "$(printf '%s' "$records" | field 'sum(r.get("path") == "/elsewhere" for r in d)')" 0
expect_match "requests are recorded with their host" "$records" \
    '"type": "request", "method": "GET", "host": "data-down.tavi.test", "path": "/mobile/setup/"'
expect "the record file has a line per record" \
    "$(wc -l <"$work/records.jsonl")" "$(printf '%s' "$records" | field 'len(d)')"

# The server stops when its stdin closes.
exec 3>&-
wait "$server_pid"
expect "the server stops when its stdin closes" "$?" 0
server_pid=""

echo "# $failures failure(s)"
[ "$failures" -eq 0 ]
