#pragma once

#include <QtGlobal>

// The firmware-update exchange carried in CRC-16 packets of sub-command FwUpdate. Each packet is a
// five-byte head (struct version, command as u16, payload length, tag) and the command payload;
// multi-byte numbers are little-endian.
namespace VRN::FwUpdate
{

enum class Command_e : quint16
{
    ConnectRequest = 1,     // host to device
    DescriptorRequest = 2,  // device to host
    DescriptorResponse = 3, // host to device
    ImageDataRequest = 4,   // device to host
    ImageDataResponse = 5,  // host to device
    Disconnect = 6,         // device to host
    DisconnectionAck = 7,   // host to device
    UpdateComplete = 8,     // device to host
    InfoMessage = 9,        // device to host
    ErrorMessage = 10,      // device to host
};

constexpr quint16 s_wMaxCommand = 10;
constexpr quint8 s_byStructVersion = 1;
constexpr int s_nHeadLength = 5;
constexpr int s_nMaxPayloadLength = 145;

// Image-data requests and responses share their first eight bytes: version, offset, image id, count.
constexpr int s_nImageDataHeadLength = 8;
constexpr quint8 s_byMaxImageDataCount = 137;
constexpr quint8 s_byDefaultImageDataCount = 64; // a requested count of 0 means this
static_assert(s_nImageDataHeadLength + s_byMaxImageDataCount == s_nMaxPayloadLength,
              "a full image-data response fills one packet");

} // namespace VRN::FwUpdate
