// The pipeline's configuration and format record: slash paths ("format/width") mapped to typed
// values in one flat table ordered by key, so that path prefixes make the tree. A value is read back
// only with the type it was stored with; there is no conversion. Every change is announced to the
// tree's listeners.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

// Qt defines "emit" as an empty macro; the emitter's member of that name must stay a call wherever
// a Qt header came first (precompiled headers bring one into every source).
#pragma push_macro("emit")
#undef emit

class MPLParams;

struct MPLParamEvent {
    MPLParams* params = nullptr;
    std::string path;
    const MPLParams* sourceParams = nullptr;
    std::string sourcePath;
    bool notify = true;
};

class MPLParamListener {
public:
    virtual ~MPLParamListener() = default;
    virtual void beforeInsert(const MPLParamEvent&) {}
    virtual void afterInsert(const MPLParamEvent&) {}
    virtual void beforeErase(const MPLParamEvent&) {}
    virtual void afterErase(const MPLParamEvent&) {}
    virtual void beforeEraseSubTree(const MPLParamEvent&) {}
    virtual void afterEraseSubTree(const MPLParamEvent&) {}
    virtual void beforeCopy(const MPLParamEvent&) {}
    virtual void afterCopy(const MPLParamEvent&) {}
    virtual void beforeRename(const MPLParamEvent&) {}
    virtual void afterRename(const MPLParamEvent&) {}
};

template <typename Listener>
class MPLEmitter {
public:
    bool hasListener(const Listener* listener) const
    {
        for (const Listener* l : m_listeners)
            if (l == listener)
                return true;
        return false;
    }
    void addListener(Listener* listener) { m_listeners.push_back(listener); }
    bool remListener(Listener* listener)
    {
        for (auto it = m_listeners.begin(); it != m_listeners.end(); ++it)
            if (*it == listener) {
                m_listeners.erase(it);
                return true;
            }
        return false;
    }
    // Calls the handler on a copy of the list, so listeners may add or remove listeners meanwhile.
    template <typename Event>
    void emit(const Event& event, void (Listener::*handler)(const Event&)) const
    {
        const std::vector<Listener*> listeners = m_listeners;
        for (Listener* l : listeners)
            (l->*handler)(event);
    }

private:
    std::vector<Listener*> m_listeners;
};

class MPLParams {
public:
    enum DataType {
        Invalid = 0, Bool, Int8, UInt8, Int16, UInt16, Int32, UInt32, Int64, UInt64, Float32, Float64, String, Pointer
    };

    class paramNode {
    public:
        virtual ~paramNode() = default;
        virtual paramNode* newCopy() const = 0;
    };

    template <typename T>
    class paramData : public paramNode {
    public:
        explicit paramData(const T& v) : value(v) {}
        paramNode* newCopy() const override { return new paramData<T>(value); }
        T value;
    };

    using Table = std::map<std::string, std::unique_ptr<paramNode>>;
    using iterator = Table::iterator;
    using const_iterator = Table::const_iterator;

    MPLParams() = default;
    MPLParams(const MPLParams& other);
    MPLParams& operator=(const MPLParams& other);
    ~MPLParams();

    // Inserts a copy of every entry of `from`, replacing entries of the same key; others stay.
    void copy(const MPLParams& from);

    bool setBool(const std::string& path, bool v);
    bool setInt8(const std::string& path, int8_t v);
    bool setUInt8(const std::string& path, uint8_t v);
    bool setInt16(const std::string& path, int16_t v);
    bool setUInt16(const std::string& path, uint16_t v);
    bool setInt32(const std::string& path, int32_t v);
    bool setUInt32(const std::string& path, uint32_t v);
    bool setInt64(const std::string& path, int64_t v);
    bool setUInt64(const std::string& path, uint64_t v);
    bool setFloat32(const std::string& path, float v);
    bool setFloat64(const std::string& path, double v);
    bool setString(const std::string& path, const std::string& v);
    bool setPointer(const std::string& path, void*& v);

    bool getBool(const std::string& path, bool& out) const;
    bool getInt8(const std::string& path, int8_t& out) const;
    bool getUInt8(const std::string& path, uint8_t& out) const;
    bool getInt16(const std::string& path, int16_t& out) const;
    bool getUInt16(const std::string& path, uint16_t& out) const;
    bool getInt32(const std::string& path, int32_t& out) const;
    bool getUInt32(const std::string& path, uint32_t& out) const;
    bool getInt64(const std::string& path, int64_t& out) const;
    bool getUInt64(const std::string& path, uint64_t& out) const;
    bool getFloat32(const std::string& path, float& out) const;
    bool getFloat64(const std::string& path, double& out) const;
    bool getString(const std::string& path, std::string& out) const;
    bool getPointer(const std::string& path, void*& out) const;

    bool empty() const { return m_entries.empty(); }
    size_t size() const { return m_entries.size(); }
    iterator begin() { return m_entries.begin(); }
    iterator end() { return m_entries.end(); }
    const_iterator begin() const { return m_entries.begin(); }
    const_iterator end() const { return m_entries.end(); }
    iterator find(const std::string& path);
    const_iterator find(const std::string& path) const;
    DataType getDataType(const_iterator it) const;
    DataType getDataType(const std::string& path) const;
    // The range of the subtree of `path`: the keys that begin with its directory form.
    iterator lower_bound(const std::string& path);
    iterator upper_bound(const std::string& path);
    const_iterator lower_bound(const std::string& path) const;
    const_iterator upper_bound(const std::string& path) const;

    // Takes ownership of `node`, replacing an entry of the same key (a null node is ignored). The path
    // is not validated.
    void insert(std::string path, paramNode* node);
    bool erase(const iterator& it);
    bool erase(const std::string& path);
    bool clear();
    bool eraseSubTree(const std::string& path, bool notify = true);
    bool copySubTree(const std::string& dst, const std::string& src, const MPLParams& from, bool notify = true);
    bool renameSubTree(const std::string& newPath, const std::string& oldPath);

    bool addOperationListener(MPLParamListener* listener);
    bool remOperationListener(MPLParamListener* listener);
    bool hasOperationListener(const MPLParamListener* listener) const { return m_emitter.hasListener(listener); }

    static std::string typeToString(DataType type);
    static DataType stringToType(const std::string& name);
    static bool fixupPathToDirectory(std::string& path);
    static bool splitPath(std::string& parent, std::string& child, const std::string& path);
    static bool getParentPath(std::string& parent, const std::string& path);
    static bool getChildName(std::string& child, const std::string& path);
    static bool splitPath(std::vector<std::string>& components, const std::string& path);

    // For the typed access family below.
    void emit(const MPLParamEvent& event, void (MPLParamListener::*handler)(const MPLParamEvent&)) const
    {
        m_emitter.emit(event, handler);
    }
    Table& table() { return m_entries; }

private:
    std::vector<std::string> subTreeKeys(const MPLParams& from, const std::string& path) const;

    Table m_entries;
    MPLEmitter<MPLParamListener> m_emitter;
};

namespace util {

// Normalises a path for storing: "/" in front, and every component starting with a letter or "_".
// False for a path that does not pass.
bool normaliseParamPath(const std::string& path, std::string& key);

template <typename T>
bool setData(MPLParams* params, const std::string& path, const T& value)
{
    std::string key;
    if (!params || !normaliseParamPath(path, key))
        return false;
    MPLParamEvent event;
    event.params = params;
    event.path = key;
    params->emit(event, &MPLParamListener::beforeInsert);
    auto& slot = params->table()[key];
    if (auto* same = dynamic_cast<MPLParams::paramData<T>*>(slot.get()))
        same->value = value;
    else
        slot.reset(new MPLParams::paramData<T>(value));
    if (event.notify)
        params->emit(event, &MPLParamListener::afterInsert);
    return true;
}

template <typename T>
bool getData(const MPLParams* params, const std::string& path, T& out)
{
    if (!params || path.empty())
        return false;
    auto it = params->find(path);
    if (it == params->end() || !it->second)
        return false;
    // Exactly the stored type: typeid, not a cast, so no other type's node can answer.
    if (typeid(*it->second) != typeid(MPLParams::paramData<T>))
        return false;
    out = static_cast<const MPLParams::paramData<T>&>(*it->second).value;
    return true;
}

} // namespace util

#pragma pop_macro("emit")
