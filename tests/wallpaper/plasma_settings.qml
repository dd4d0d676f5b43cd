// Drives the Skyvale wallpaper's settings page (page.qml beside this file) as Plasma's
// settings dialog holds it: each check prints "ok NAME" or "FAIL NAME: what was seen", and
// the program exits 1 when one failed.
import QtQuick 2.5
import org.kde.kirigami 2.5 as Kirigami

Item {
    id: harness
    width: 640
    height: 320

    // The dialog's own form, which the page lines its labels up with.
    Kirigami.FormLayout {
        id: parentLayout
    }

    property int failures: 0

    function check(condition, name, seen) {
        console.log((condition ? "ok " : "FAIL ") + name + (condition ? "" : ": " + seen));
        if (!condition)
            failures += 1;
    }

    function find(item, name) {
        if (item.objectName === name)
            return item;
        for (let i = 0; i < item.children.length; ++i) {
            const found = find(item.children[i], name);
            if (found)
                return found;
        }
        return null;
    }

    // What a click does to a radio button: checked, then toggled.
    function choose(button) {
        button.toggle();
        button.toggled();
    }

    // Once the event loop runs, which is what Qt.exit ends.
    Timer {
        running: true
        interval: 0
        onTriggered: harness.run()
    }

    // The page made in this file's context, as the dialog makes it in one that names parentLayout.
    function run() {
        const component = Qt.createComponent(Qt.resolvedUrl("page.qml"));
        const page = component.status === Component.Ready ? component.createObject(harness) : null;
        if (!page) {
            console.log("FAIL the page loads: " + component.errorString());
            Qt.exit(1);
            return;
        }
        try {
            // As the dialog sets a saved configuration.
            page.cfg_Mode = "interval";
            page.cfg_Number = 123;
            page.cfg_Minutes = 15;
            const radios = ["daily", "number", "interval"].map(name => find(page, name));
            const number = find(page, "numberValue"), minutes = find(page, "minutesValue");
            const states = () => JSON.stringify(radios.map(r => r.checked));
            check(states() === "[false,false,true]" && minutes.value === 15 && minutes.enabled && !number.enabled,
                  "a saved interval of 15 minutes shows as such, the number greyed out",
                  states() + " " + minutes.value + " " + number.enabled);
            choose(radios[1]);
            check(page.cfg_Mode === "number" && states() === "[false,true,false]" && number.enabled
                  && number.value === 123 && !minutes.enabled,
                  "choosing the number sets the mode to number, with 123 in its box",
                  page.cfg_Mode + " " + states() + " " + number.value);
            number.value = 32767;
            check(page.cfg_Number === 32767, "the number's box is the Number setting", page.cfg_Number);
            // The dialog's Defaults button sets the settings back: the page follows.
            page.cfg_Mode = "daily";
            check(states() === "[true,false,false]", "the picture of the day, set from outside, is shown chosen",
                  states());
            choose(radios[2]);
            check(page.cfg_Mode === "interval", "choosing the interval sets the mode to interval", page.cfg_Mode);
        } catch (e) {
            check(false, "the page answers as a settings page", e);
        }
        Qt.exit(failures ? 1 : 0);
    }
}
