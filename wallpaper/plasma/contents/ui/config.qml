// The settings page of the Skyvale wallpaper: the picture of the day, a fixed number, or a
// new picture every few minutes.
import QtQuick 2.5
import QtQuick.Controls 2.5 as QQC2
import QtQuick.Layouts 1.1
import org.kde.kirigami 2.5 as Kirigami

Kirigami.FormLayout {
    id: root
    twinFormLayouts: parentLayout

    property alias formLayout: root
    property string cfg_Mode
    property alias cfg_Number: number.value
    property alias cfg_Minutes: minutes.value

    QQC2.ButtonGroup {
        id: modes
    }

    QQC2.RadioButton {
        objectName: "daily"
        Kirigami.FormData.label: "Picture:"
        text: "The picture of the day"
        QQC2.ButtonGroup.group: modes
        checked: root.cfg_Mode !== "number" && root.cfg_Mode !== "interval"
        onToggled: root.cfg_Mode = "daily"
    }

    RowLayout {
        QQC2.RadioButton {
            objectName: "number"
            text: "Picture number"
            QQC2.ButtonGroup.group: modes
            checked: root.cfg_Mode === "number"
            onToggled: root.cfg_Mode = "number"
        }
        QQC2.SpinBox {
            id: number
            objectName: "numberValue"
            from: 0
            to: 32767
            editable: true
            enabled: root.cfg_Mode === "number"
        }
    }

    RowLayout {
        QQC2.RadioButton {
            objectName: "interval"
            text: "A new picture every"
            QQC2.ButtonGroup.group: modes
            checked: root.cfg_Mode === "interval"
            onToggled: root.cfg_Mode = "interval"
        }
        QQC2.SpinBox {
            id: minutes
            objectName: "minutesValue"
            from: 1
            to: 1440
            editable: true
            enabled: root.cfg_Mode === "interval"
        }
        QQC2.Label {
            text: "minutes"
        }
    }
}
