// Device access for SCSI devices: the registry (found through sysfs) and the pass-through that
// runs one command descriptor block on a device opened for exclusive use (Linux SCSI generic,
// SG_IO). Callers see a transport interface so that a scripted transport can stand in for a drive.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Platform {

// Errors a transport reports (negative, in the platform's old numbering).
constexpr int32_t kScsiNoDeviceErr = -9077;    // nothing answers at the address
constexpr int32_t kScsiBusyErr = -9074;        // another user holds the device
constexpr int32_t kScsiIOErr = -36;            // the pass-through itself failed
constexpr int32_t kScsiNotOpenErr = -9078;     // a command on a closed transport

enum class ScsiDirection { None, ToDevice, FromDevice };

struct ScsiCommand {
    const uint8_t* cdb = nullptr;
    uint8_t cdbLength = 0;
    ScsiDirection direction = ScsiDirection::None;
    void* data = nullptr;
    uint32_t length = 0;
    uint32_t timeoutMs = 0; // 0: the transport's default
};

struct ScsiResult {
    int32_t error = 0;        // 0, or a negative platform error (the task could not run)
    uint8_t status = 0;       // SCSI status byte (0 GOOD, 2 CHECK CONDITION ...)
    uint32_t transferred = 0; // bytes moved by the data phase
    uint8_t sense[18] = {};   // fixed-format sense data of this command
};

class ScsiTransport {
public:
    virtual ~ScsiTransport() = default;
    // Opens the device for exclusive use: 0, or a negative error.
    virtual int32_t open() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual ScsiResult execute(const ScsiCommand& command) = 0;
};

// One device as the registry lists it. The address ("GUID") is its device node.
struct ScsiDeviceInfo {
    std::string address;      // /dev/sgN
    std::string vendor;
    std::string product;
    std::string revision;
    std::string interconnect; // "SCSI", "ATAPI" ...
    int16_t peripheralType = 0; // 1 tape, 5 CD/DVD ...
};

// The SCSI devices under sysfsRoot/class/scsi_generic, ordered by name; empty where there are none.
std::vector<ScsiDeviceInfo> scanScsiDevices(const std::string& sysfsRoot = "/sys");

// The SG_IO pass-through on a device node (/dev/sg*, /dev/sr*, /dev/nst*).
class SgTransport : public ScsiTransport {
public:
    explicit SgTransport(std::string devicePath);
    ~SgTransport() override;
    int32_t open() override;
    void close() override;
    bool isOpen() const override { return mFD >= 0; }
    ScsiResult execute(const ScsiCommand& command) override;

private:
    std::string mPath;
    int mFD = -1;
};

// How device objects obtain a transport for an address; tests install a scripted one.
using ScsiTransportFactory = std::function<std::unique_ptr<ScsiTransport>(const std::string& address)>;
std::unique_ptr<ScsiTransport> makeScsiTransport(const std::string& address);
// Replaces the factory (an empty function restores the SG_IO one).
void setScsiTransportFactory(ScsiTransportFactory factory);

} // namespace Platform
