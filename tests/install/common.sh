# Helpers of the installation tests (sourced): checks that stop the test with
# a message on standard error.

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

expect_equal() { # actual expected what
    [ "$1" = "$2" ] || fail "$3: expected «$2», got «$1»"
}

expect_file() { # path
    [ -f "$1" ] && [ ! -L "$1" ] || fail "missing file $1"
}

expect_absent() { # path
    [ ! -e "$1" ] && [ ! -L "$1" ] || fail "$1 should not exist"
}

expect_link() { # link target
    [ -L "$1" ] || fail "$1 is not a symbolic link"
    expect_equal "$(readlink "$1")" "$2" "target of $1"
}

# A value of the [Desktop Entry] group of a desktop file.
desktop_value() { # file key
    sed -n '/^\[Desktop Entry\]$/,/^\[/{s/^'"$2"'=//p}' "$1"
}

# Every hicolor icon of the application, each PNG of its stated size.
expect_icons() { # hicolor_dir app_id
    local size
    for size in 16 24 32 48 64 128 256 512; do
        local icon="$1/${size}x${size}/apps/$2.png"
        expect_file "$icon"
        case "$(file -b "$icon")" in
            "PNG image data, $size x $size,"*) ;;
            *) fail "$icon is not a ${size}×${size} PNG: $(file -b "$icon")" ;;
        esac
    done
    expect_file "$1/scalable/apps/$2.svg"
    grep -q '<svg' "$1/scalable/apps/$2.svg" || fail "$1/scalable/apps/$2.svg is not an SVG image"
}

# `ruvo --print-settings` with an empty private home: the default record as
# JSON, and nothing written.
expect_print_settings() { # program scratch_dir
    local home="$2/print-settings-home"
    mkdir -p "$home/config"
    local output
    output=$(env -u TAVI_APP_URL HOME="$home" XDG_CONFIG_HOME="$home/config" "$1" --print-settings) \
        || fail "$1 --print-settings failed"
    printf '%s' "$output" | /usr/bin/python3 -c 'import json, sys; s = json.load(sys.stdin); assert s["servers"] == [] and s["active"] == ""' \
        || fail "$1 --print-settings did not print the settings: $output"
    [ -z "$(ls -A "$home/config")" ] || fail "$1 --print-settings wrote into the configuration folder"
}

# The value of KEY in "key=value" lines.
line_value() { # text key
    sed -n "s/^$2=//p" <<<"$1" | head -n 1
}
