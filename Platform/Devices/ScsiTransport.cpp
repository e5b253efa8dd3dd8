#include "Devices/ScsiTransport.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace Platform {

namespace {

std::string readLine(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\n' || line.back() == '\t'))
        line.pop_back();
    return line;
}

std::mutex& factoryMutex()
{
    static std::mutex m;
    return m;
}

ScsiTransportFactory& factory()
{
    static ScsiTransportFactory f;
    return f;
}

// ATA devices appear behind libata's SCSI translation; their vendor field says so.
std::string interconnectOf(const std::string& deviceDir, const std::string& vendor)
{
    if (vendor == "ATA")
        return "ATAPI";
    char link[512];
    ssize_t n = ::readlink(deviceDir.c_str(), link, sizeof link - 1);
    if (n > 0) {
        std::string target(link, size_t(n));
        if (target.find("/ata") != std::string::npos)
            return "ATAPI";
        if (target.find("/usb") != std::string::npos)
            return "USB";
    }
    return "SCSI";
}

} // namespace

std::vector<ScsiDeviceInfo> scanScsiDevices(const std::string& sysfsRoot)
{
    std::vector<ScsiDeviceInfo> devices;
    std::string classDir = sysfsRoot + "/class/scsi_generic";
    DIR* dir = ::opendir(classDir.c_str());
    if (!dir)
        return devices;
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name.rfind("sg", 0) != 0)
            continue;
        std::string deviceDir = classDir + "/" + name + "/device";
        ScsiDeviceInfo info;
        info.address = "/dev/" + name;
        info.vendor = readLine(deviceDir + "/vendor");
        info.product = readLine(deviceDir + "/model");
        info.revision = readLine(deviceDir + "/rev");
        std::string type = readLine(deviceDir + "/type");
        info.peripheralType = type.empty() ? int16_t(-1) : int16_t(std::atoi(type.c_str()));
        info.interconnect = interconnectOf(deviceDir, info.vendor);
        devices.push_back(info);
    }
    ::closedir(dir);
    std::sort(devices.begin(), devices.end(), [](const ScsiDeviceInfo& a, const ScsiDeviceInfo& b) {
        return a.address.size() != b.address.size() ? a.address.size() < b.address.size() : a.address < b.address;
    });
    return devices;
}

SgTransport::SgTransport(std::string devicePath) : mPath(std::move(devicePath)) {}

SgTransport::~SgTransport() { close(); }

int32_t SgTransport::open()
{
    if (mFD >= 0)
        return 0;
    // O_EXCL keeps every other opener off an sg node while we hold it.
    int fd = ::open(mPath.c_str(), O_RDWR | O_NONBLOCK | O_EXCL | O_CLOEXEC);
    if (fd < 0) {
        switch (errno) {
        case EBUSY:
            return kScsiBusyErr;
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return kScsiNoDeviceErr;
        default:
            return kScsiIOErr;
        }
    }
    int version = 0;
    if (::ioctl(fd, SG_GET_VERSION_NUM, &version) < 0 || version < 30000) {
        // Not a pass-through node (a plain file, an old driver): no device for us.
        ::close(fd);
        return kScsiNoDeviceErr;
    }
    mFD = fd;
    return 0;
}

void SgTransport::close()
{
    if (mFD >= 0)
        ::close(mFD);
    mFD = -1;
}

ScsiResult SgTransport::execute(const ScsiCommand& command)
{
    ScsiResult result;
    if (mFD < 0) {
        result.error = kScsiNotOpenErr;
        return result;
    }
    sg_io_hdr_t io;
    std::memset(&io, 0, sizeof io);
    io.interface_id = 'S';
    io.cmdp = const_cast<unsigned char*>(command.cdb);
    io.cmd_len = command.cdbLength;
    io.sbp = result.sense;
    io.mx_sb_len = sizeof result.sense;
    switch (command.direction) {
    case ScsiDirection::None:
        io.dxfer_direction = SG_DXFER_NONE;
        break;
    case ScsiDirection::ToDevice:
        io.dxfer_direction = SG_DXFER_TO_DEV;
        break;
    case ScsiDirection::FromDevice:
        io.dxfer_direction = SG_DXFER_FROM_DEV;
        break;
    }
    io.dxferp = command.data;
    io.dxfer_len = command.length;
    io.timeout = command.timeoutMs == 0 ? 60000u : command.timeoutMs;
    if (::ioctl(mFD, SG_IO, &io) < 0) {
        result.error = kScsiIOErr;
        return result;
    }
    if (io.host_status != 0 || ((io.driver_status & 0x07) != 0 && io.status == 0)) {
        result.error = kScsiIOErr;
        return result;
    }
    result.status = io.status;
    int resid = io.resid;
    result.transferred = command.length - uint32_t(std::clamp(resid, 0, int(command.length)));
    return result;
}

std::unique_ptr<ScsiTransport> makeScsiTransport(const std::string& address)
{
    {
        std::lock_guard<std::mutex> lock(factoryMutex());
        if (factory())
            return factory()(address);
    }
    return std::make_unique<SgTransport>(address);
}

void setScsiTransportFactory(ScsiTransportFactory f)
{
    std::lock_guard<std::mutex> lock(factoryMutex());
    factory() = std::move(f);
}

} // namespace Platform
