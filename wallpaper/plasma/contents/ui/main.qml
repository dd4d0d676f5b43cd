// Skyvale as a Plasma wallpaper: the renderer (skyvale on the PATH) paints this screen's
// picture at the screen's size in device pixels, which is shown as it is, pixel for pixel.
// Each screen's desktop runs one of these, with settings of its own.
import QtQuick 2.5
import QtQuick.Window 2.2
import org.kde.plasma.core 2.0 as PlasmaCore

Rectangle {
    id: root
    color: "black"

    readonly property string mode: wallpaper.configuration.Mode
    readonly property int pixelWidth: Math.round(width * Screen.devicePixelRatio)
    readonly property int pixelHeight: Math.round(height * Screen.devicePixelRatio)
    property string today: localDate()
    property int drawn: Math.floor(Math.random() * 32768)
    // The picture this screen shows: the picture of the day (the one skyvale wallpaper
    // --daily sets), the fixed number, or a number drawn anew every few minutes.
    readonly property int picture: mode === "number" ? Math.max(0, Math.min(32767, wallpaper.configuration.Number))
                                 : mode === "interval" ? drawn : dailyNumber(today)

    function localDate() {
        const now = new Date();
        return now.getFullYear() + "-" + (now.getMonth() + 1) + "-" + now.getDate();
    }

    // (d x 9301 + 12345) mod 32768, d the days from 1970-01-01 to the local date.
    function dailyNumber(date) {
        const part = date.split("-");
        const days = Math.floor(Date.UTC(Number(part[0]), Number(part[1]) - 1, Number(part[2])) / 86400000);
        return ((days * 9301 + 12345) % 32768 + 32768) % 32768;
    }

    // A shell command that has the picture painted into the cache folder, once, and prints
    // its path. A new name for each picture and size, since an image once read for a name is
    // shown again for it; the screen's earlier files are removed.
    function paintCommand(number, w, h) {
        // The screen's name in the file names, in letters, digits and _ only, so that no
        // screen's names are the start of another's.
        const screen = (Screen.name || "screen").replace(/[^A-Za-z0-9]/g, "_");
        const name = "skyvale-" + screen + "-" + number + "-" + w + "x" + h + ".png";
        return 'd="${XDG_CACHE_HOME:-$HOME/.cache}/skyvale/plasma" && mkdir -p "$d" && f="$d/' + name + '" && ' +
               '{ [ -s "$f" ] || { skyvale render ' + number + ' --size ' + w + 'x' + h + ' -o "$d/.' + name + '" && ' +
               'mv -f "$d/.' + name + '" "$f"; }; } && ' +
               'for old in "$d/skyvale-' + screen + '-"*.png; do [ "$old" = "$f" ] || rm -f "$old"; done && ' +
               'printf "%s\\n" "$f"';
    }

    function paint() {
        // The sizes the renderer paints at; a screen outside them gets the nearest, cropped or
        // stretched to fit.
        const w = Math.max(320, Math.min(7680, pixelWidth));
        const h = Math.max(240, Math.min(4320, pixelHeight));
        if (width <= 0 || height <= 0)
            return;
        if ("loading" in wallpaper)
            wallpaper.loading = true; // the splash screen waits for the picture
        painter.connectSource(paintCommand(picture, w, h));
    }

    onPictureChanged: settle.restart()
    onPixelWidthChanged: settle.restart()
    onPixelHeightChanged: settle.restart()
    Component.onCompleted: settle.restart()

    // One painting for the changes that come together (a screen's width and height, the settings).
    Timer {
        id: settle
        interval: 100
        onTriggered: root.paint()
    }

    // The date is looked at each minute: the picture of the day changes at midnight.
    Timer {
        interval: 60000
        repeat: true
        running: root.mode !== "number" && root.mode !== "interval"
        onTriggered: root.today = root.localDate()
    }

    Timer {
        interval: Math.max(1, wallpaper.configuration.Minutes) * 60000
        repeat: true
        running: root.mode === "interval"
        onTriggered: root.drawn = Math.floor(Math.random() * 32768)
    }

    PlasmaCore.DataSource {
        id: painter
        engine: "executable"
        onNewData: {
            disconnectSource(sourceName);
            const path = (data["stdout"] || "").trim();
            if (data["exit code"] === 0 && path !== "") {
                next.source = "file://" + path.split("/").map(encodeURIComponent).join("/");
            } else {
                console.warn("skyvale could not paint the wallpaper:", (data["stderr"] || "").trim());
                if ("loading" in wallpaper)
                    wallpaper.loading = false;
            }
        }
    }

    // The new picture is read in the background, and shown once read: no black between two.
    Image {
        id: next
        visible: false
        asynchronous: true
        onStatusChanged: {
            if (status === Image.Ready) {
                shown.source = source;
                source = "";
            }
            if (status === Image.Ready || status === Image.Error) {
                if ("loading" in wallpaper)
                    wallpaper.loading = false;
            }
        }
    }

    Image {
        id: shown
        anchors.fill: parent
        fillMode: Image.PreserveAspectCrop
        smooth: true
    }
}
