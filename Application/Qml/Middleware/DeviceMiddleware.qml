import QtQuick
import QuickFlux 1.1
import QSyncable 1.0

// Device actions would be prepared here before the stores see them; none needs it now, so
// every action passes on unchanged.
Middleware {
}
