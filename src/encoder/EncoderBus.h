#pragma once

// Where the card encoder lives on the session bus. The interface stands for the COM interface
// IKIVEncoder of the encoder's class; its introspection XML is org.kivduvodi.IKIVEncoder.xml.
namespace EncoderBus {

inline constexpr char ServiceName[] = "org.kivduvodi.Encoder1";
inline constexpr char ObjectPath[] = "/org/kivduvodi/Encoder";
inline constexpr char Interface[] = "org.kivduvodi.IKIVEncoder";
// The name of the error replies the encoder sends for a failed call; their message is the description.
inline constexpr char ErrorName[] = "org.kivduvodi.IKIVEncoder.Error";

inline constexpr char ComClassId[] = "{E6F6C2A0-0C1B-4DBA-9779-3C0915F5BECB}";
inline constexpr char ComInterfaceId[] = "{05880577-31CF-4E20-992C-7CD97462634C}";

// The stand-in encoder service's second interface, on the same object, through which tests and the
// demo choose the card in the encoder and steer its replies.
inline constexpr char ControlInterface[] = "org.kivduvodi.EncoderControl";

} // namespace EncoderBus
