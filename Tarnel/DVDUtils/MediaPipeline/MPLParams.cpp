#include "MPLParams.h"

#include <cctype>
#include <utility>

#undef emit // see MPLParams.h

namespace {

bool startsComponent(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }

std::string withLeadingSlash(const std::string& path) { return (path.empty() || path[0] == '/') ? path : "/" + path; }

std::string directoryForm(std::string path)
{
    MPLParams::fixupPathToDirectory(path);
    return path;
}

bool beginsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

MPLParamEvent makeEvent(MPLParams* params, const std::string& path, const MPLParams* source = nullptr,
                        const std::string& sourcePath = {}, bool notify = true)
{
    MPLParamEvent event;
    event.params = params;
    event.path = path;
    event.sourceParams = source;
    event.sourcePath = sourcePath;
    event.notify = notify;
    return event;
}

const char* const kTypeNames[] = { "Invalid", "Bool",   "Int8",    "UInt8",   "Int16",  "UInt16", "Int32",
                                   "UInt32",  "Int64",  "UInt64",  "Float32", "Float64", "String", "Pointer" };

} // namespace

bool util::normaliseParamPath(const std::string& path, std::string& key)
{
    if (path.empty())
        return false;
    if (path[0] != '/' && !startsComponent(path[0]))
        return false;
    key = withLeadingSlash(path);
    for (size_t i = 0; i + 1 < key.size(); ++i)
        if (key[i] == '/' && !startsComponent(key[i + 1]))
            return false;
    return true;
}

MPLParams::MPLParams(const MPLParams& other) { copy(other); }

MPLParams& MPLParams::operator=(const MPLParams& other)
{
    if (&other != this) {
        clear();
        copy(other);
    }
    return *this;
}

MPLParams::~MPLParams() { clear(); }

void MPLParams::copy(const MPLParams& from)
{
    if (&from == this)
        return;
    const MPLParamEvent event = makeEvent(this, {}, &from);
    emit(event, &MPLParamListener::beforeCopy);
    for (const auto& [key, node] : from.m_entries)
        insert(key, node->newCopy());
    emit(event, &MPLParamListener::afterCopy);
}

#define MPL_PARAMS_ACCESSORS(Name, Type)                                                                               \
    bool MPLParams::set##Name(const std::string& path, Type v) { return util::setData(this, path, v); }               \
    bool MPLParams::get##Name(const std::string& path, Type& out) const { return util::getData(this, path, out); }
MPL_PARAMS_ACCESSORS(Bool, bool)
MPL_PARAMS_ACCESSORS(Int8, int8_t)
MPL_PARAMS_ACCESSORS(UInt8, uint8_t)
MPL_PARAMS_ACCESSORS(Int16, int16_t)
MPL_PARAMS_ACCESSORS(UInt16, uint16_t)
MPL_PARAMS_ACCESSORS(Int32, int32_t)
MPL_PARAMS_ACCESSORS(UInt32, uint32_t)
MPL_PARAMS_ACCESSORS(Int64, int64_t)
MPL_PARAMS_ACCESSORS(UInt64, uint64_t)
MPL_PARAMS_ACCESSORS(Float32, float)
MPL_PARAMS_ACCESSORS(Float64, double)
#undef MPL_PARAMS_ACCESSORS

bool MPLParams::setString(const std::string& path, const std::string& v) { return util::setData(this, path, v); }
bool MPLParams::getString(const std::string& path, std::string& out) const { return util::getData(this, path, out); }
bool MPLParams::setPointer(const std::string& path, void*& v) { return util::setData(this, path, v); }
bool MPLParams::getPointer(const std::string& path, void*& out) const { return util::getData(this, path, out); }

MPLParams::iterator MPLParams::find(const std::string& path) { return m_entries.find(withLeadingSlash(path)); }
MPLParams::const_iterator MPLParams::find(const std::string& path) const { return m_entries.find(withLeadingSlash(path)); }

MPLParams::DataType MPLParams::getDataType(const_iterator it) const
{
    if (it == end() || !it->second)
        return Invalid;
    const std::type_info& t = typeid(*it->second);
    if (t == typeid(paramData<bool>)) return Bool;
    if (t == typeid(paramData<int8_t>)) return Int8;
    if (t == typeid(paramData<uint8_t>)) return UInt8;
    if (t == typeid(paramData<int16_t>)) return Int16;
    if (t == typeid(paramData<uint16_t>)) return UInt16;
    if (t == typeid(paramData<int32_t>)) return Int32;
    if (t == typeid(paramData<uint32_t>)) return UInt32;
    if (t == typeid(paramData<int64_t>)) return Int64;
    if (t == typeid(paramData<uint64_t>)) return UInt64;
    if (t == typeid(paramData<float>)) return Float32;
    if (t == typeid(paramData<double>)) return Float64;
    if (t == typeid(paramData<std::string>)) return String;
    if (t == typeid(paramData<void*>)) return Pointer;
    return Invalid;
}

MPLParams::DataType MPLParams::getDataType(const std::string& path) const
{
    return path.empty() ? Invalid : getDataType(find(path));
}

// The subtree range of `path` in either constness of the table.
template <typename Table>
static auto subTreeRange(Table& table, const std::string& path)
{
    using It = decltype(table.begin());
    if (path.empty())
        return std::pair<It, It>(table.end(), table.end());
    const std::string dir = directoryForm(path);
    It first = table.lower_bound(dir), last = first;
    while (last != table.end() && beginsWith(last->first, dir))
        ++last;
    return std::pair<It, It>(first, last);
}

MPLParams::const_iterator MPLParams::lower_bound(const std::string& path) const { return subTreeRange(m_entries, path).first; }
MPLParams::const_iterator MPLParams::upper_bound(const std::string& path) const { return subTreeRange(m_entries, path).second; }
MPLParams::iterator MPLParams::lower_bound(const std::string& path) { return subTreeRange(m_entries, path).first; }
MPLParams::iterator MPLParams::upper_bound(const std::string& path) { return subTreeRange(m_entries, path).second; }

void MPLParams::insert(std::string path, paramNode* node)
{
    std::unique_ptr<paramNode> owned(node);
    if (!owned)
        return; // an entry always holds a value
    const std::string key = withLeadingSlash(path);
    const MPLParamEvent event = makeEvent(this, key);
    emit(event, &MPLParamListener::beforeInsert);
    m_entries[key] = std::move(owned);
    emit(event, &MPLParamListener::afterInsert);
}

bool MPLParams::erase(const iterator& it)
{
    if (it == end())
        return false;
    const std::string key = it->first;
    const MPLParamEvent event = makeEvent(this, key);
    emit(event, &MPLParamListener::beforeErase);
    // Looked up again: a listener may have changed the tree during the event.
    m_entries.erase(key);
    emit(event, &MPLParamListener::afterErase);
    return true;
}

bool MPLParams::erase(const std::string& path)
{
    if (path.empty())
        return false;
    auto it = find(path);
    return it != end() && erase(it);
}

bool MPLParams::clear()
{
    const MPLParamEvent event = makeEvent(this, {});
    emit(event, &MPLParamListener::beforeEraseSubTree);
    std::vector<std::string> keys;
    for (const auto& entry : m_entries)
        keys.push_back(entry.first);
    for (const std::string& key : keys)
        erase(key);
    m_entries.clear();
    emit(event, &MPLParamListener::afterEraseSubTree);
    return true;
}

std::vector<std::string> MPLParams::subTreeKeys(const MPLParams& from, const std::string& path) const
{
    std::vector<std::string> keys;
    for (auto it = from.lower_bound(path), last = from.upper_bound(path); it != last; ++it)
        keys.push_back(it->first);
    return keys;
}

bool MPLParams::eraseSubTree(const std::string& path, bool notify)
{
    if (path.empty())
        return false;
    const MPLParamEvent event = makeEvent(this, path, nullptr, {}, notify);
    if (notify)
        emit(event, &MPLParamListener::beforeEraseSubTree);
    for (const std::string& key : subTreeKeys(*this, path))
        erase(key);
    erase(path);
    if (notify)
        emit(event, &MPLParamListener::afterEraseSubTree);
    return true;
}

bool MPLParams::copySubTree(const std::string& dst, const std::string& src, const MPLParams& from, bool notify)
{
    if (dst.empty() || src.empty())
        return false;
    const std::string D = directoryForm(dst), S = directoryForm(src);
    if (&from == this && D == S)
        return false;
    const MPLParamEvent event = makeEvent(this, dst, &from, src, notify);
    if (notify)
        emit(event, &MPLParamListener::beforeCopy);
    auto top = from.find(src);
    if (top != from.end())
        insert(dst, top->second->newCopy());
    bool ok = true;
    for (const std::string& key : subTreeKeys(from, src)) {
        auto it = from.find(key);
        if (it == from.end()) {
            ok = false;
            continue;
        }
        insert(D + key.substr(S.size()), it->second->newCopy());
    }
    if (notify)
        emit(event, &MPLParamListener::afterCopy);
    return ok;
}

bool MPLParams::renameSubTree(const std::string& newPath, const std::string& oldPath)
{
    if (newPath.empty() || oldPath.empty())
        return false;
    const MPLParamEvent event = makeEvent(this, newPath, nullptr, oldPath);
    emit(event, &MPLParamListener::beforeRename);
    bool ok = copySubTree(newPath, oldPath, *this, false);
    if (ok)
        ok = eraseSubTree(oldPath, false);
    emit(event, &MPLParamListener::afterRename);
    return ok;
}

bool MPLParams::addOperationListener(MPLParamListener* listener)
{
    if (!listener || m_emitter.hasListener(listener))
        return false;
    m_emitter.addListener(listener);
    return true;
}

bool MPLParams::remOperationListener(MPLParamListener* listener) { return m_emitter.remListener(listener); }

std::string MPLParams::typeToString(DataType type)
{
    return (type >= Bool && type <= Pointer) ? kTypeNames[type] : kTypeNames[Invalid];
}

MPLParams::DataType MPLParams::stringToType(const std::string& name)
{
    for (int t = Bool; t <= Pointer; ++t)
        if (name == kTypeNames[t])
            return DataType(t);
    return Invalid;
}

bool MPLParams::fixupPathToDirectory(std::string& path)
{
    if (path.empty() || path[0] != '/')
        path.insert(path.begin(), '/');
    if (path.back() != '/')
        path.push_back('/');
    return true;
}

bool MPLParams::splitPath(std::string& parent, std::string& child, const std::string& path)
{
    parent.clear();
    child.clear();
    if (path.empty())
        return false;
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        parent = path;
        return true;
    }
    parent = path.substr(0, slash);
    child = path.substr(slash + 1);
    return true;
}

bool MPLParams::getParentPath(std::string& parent, const std::string& path)
{
    std::string child;
    return splitPath(parent, child, path);
}

bool MPLParams::getChildName(std::string& child, const std::string& path)
{
    std::string parent;
    return splitPath(parent, child, path);
}

bool MPLParams::splitPath(std::vector<std::string>& components, const std::string& path)
{
    components.clear();
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        if (slash > start)
            components.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return !components.empty();
}
