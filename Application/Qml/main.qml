import QtQuick
import QuickFlux 1.1
import "."
import "./Middleware"

// The application's root: the window, in front of the stores the middlewares that every action
// passes, in this order, and behind them the notices of how a request ended.
MainWindow {
    id: mainWindow

    MiddlewareList {
        applyTarget: AppActions // qmllint disable unqualified

        SystemMiddleware {
            objectName: "systemMiddleware"
            mainWindow: mainWindow
        }

        DeviceMiddleware {
            objectName: "deviceMiddleware"
        }

        FirmwarePacketMiddleware {
            objectName: "firmwarePacketMiddleware"
            mainWindow: mainWindow
        }
    }

    StoreNotices {
        objectName: "storeNotices"
        mainWindow: mainWindow
    }
}
