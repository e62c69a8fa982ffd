/*
 * Hosts a VST3 bundle in-process with no host framework. Plugin::Implementation dlopens the
 * bundle's Linux binary and creates the component and edit controller through the factory. It
 * connects the two halves, reads the parameter list and starts processing, all from its
 * constructor. Plugin offers state get and set through in-memory streams, controller values, and
 * process(), which runs one block with input parameter changes and returns the last output point
 * of each parameter. Edits and restart flags that the plug-in posts to the component handler are
 * kept until taken. ArdourLikeHost keeps its own copy of each automatable non-program parameter
 * and trades values with the plug-in block by block.
 */
#include "integration/DirectVst3.h"

#include <juce_core/juce_core.h>

// The SDK headers are compiled with these warnings off, so the project's own warning flags do not
// fire on them.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wnon-virtual-dtor",
                                     "-Wshadow",
                                     "-Wunused-parameter",
                                     "-Wextra-semi",
                                     "-Wzero-as-null-pointer-constant",
                                     "-Wsign-conversion")
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>
#include <pluginterfaces/vst/ivstunits.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace directvst3
{
using namespace Steinberg;

bool ParameterDescription::canAutomate() const noexcept { return (flags & Vst::ParameterInfo::kCanAutomate) != 0; }

bool ParameterDescription::isProgramChange() const noexcept
{
    return (flags & Vst::ParameterInfo::kIsProgramChange) != 0;
}

// Host-controlled means automatable and not the program-change parameter; only these enter the
// host's copy.
bool ParameterDescription::isHostControlled() const noexcept { return canAutomate() && !isProgramChange(); }

namespace
{
// The host's objects live as long as the plug-in they are handed to: their counts are not owners.
#define DIRECTVST3_UNOWNED_REFCOUNT                                                                                    \
    uint32 PLUGIN_API addRef() override { return 1; }                                                                  \
    uint32 PLUGIN_API release() override { return 1; }

// Shared queryInterface: it hands back self for the interface's own IID or for FUnknown's, and
// null with kNoInterface otherwise. No reference is added, which fits the fixed counts above.
template <typename Interface>
tresult answerFor (Interface* self, const TUID requested, const TUID offered, void** object)
{
    if (FUnknownPrivate::iidEqual (requested, offered) || FUnknownPrivate::iidEqual (requested, FUnknown_iid))
    {
        *object = self;
        return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
}

// An IBStream over a MemoryBlock with one position shared by read, write and seek. Writing past
// the end grows the block, so an empty stream can take a whole getState.
class BlockStream final : public IBStream
{
public:
    BlockStream() = default;
    explicit BlockStream (const juce::MemoryBlock& content)
        : data (content)
    {
    }

    tresult PLUGIN_API queryInterface (const TUID requested, void** object) override
    {
        return answerFor<IBStream> (this, requested, IBStream_iid, object);
    }
    DIRECTVST3_UNOWNED_REFCOUNT

    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        // Reads are clamped to what is left. With 10 bytes at position 8, a request for 4 copies 2
        // and moves to 10. At or past the end it copies nothing and still answers kResultOk.
        const auto available = (int64) data.getSize() - position;
        const auto count = (int32) std::clamp<int64> (available, 0, numBytes);
        if (count > 0)
            std::memcpy (buffer, static_cast<const char*> (data.getData()) + position, (size_t) count);
        position += count;
        if (numBytesRead != nullptr)
            *numBytesRead = count;
        return kResultOk;
    }

    tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        if (numBytes < 0)
            return kInvalidArgument;
        // The block grows only as far as the write reaches, with zero fill, so a write after a
        // seek past the end leaves the gap zeroed.
        const auto end = (size_t) position + (size_t) numBytes;
        if (end > data.getSize())
            data.setSize (end, true);
        std::memcpy (static_cast<char*> (data.getData()) + position, buffer, (size_t) numBytes);
        position = (int64) end;
        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;
        return kResultOk;
    }

    tresult PLUGIN_API seek (int64 offset, int32 mode, int64* result) override
    {
        // kIBSeekSet counts from 0, kIBSeekCur from the position, and any other mode from the end.
        // A seek past the end is allowed; one before the start is refused and leaves the position
        // unchanged.
        const auto base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? position : (int64) data.getSize();
        if (base + offset < 0)
            return kInvalidArgument;
        position = base + offset;
        if (result != nullptr)
            *result = position;
        return kResultOk;
    }

    tresult PLUGIN_API tell (int64* result) override
    {
        if (result != nullptr)
            *result = position;
        return kResultOk;
    }

    juce::MemoryBlock data;

private:
    int64 position = 0;
};

// One parameter's points in the order they were added; addPoint appends without sorting or
// merging, so two points at the same offset both stay.
class ValueQueue final : public Vst::IParamValueQueue
{
public:
    explicit ValueQueue (Vst::ParamID parameter)
        : id (parameter)
    {
    }

    tresult PLUGIN_API queryInterface (const TUID requested, void** object) override
    {
        return answerFor<Vst::IParamValueQueue> (this, requested, Vst::IParamValueQueue_iid, object);
    }
    DIRECTVST3_UNOWNED_REFCOUNT

    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return (int32) points.size(); }

    tresult PLUGIN_API getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& value) override
    {
        if (index < 0 || index >= (int32) points.size())
            return kInvalidArgument;
        sampleOffset = points[(size_t) index].first;
        value = points[(size_t) index].second;
        return kResultTrue;
    }

    tresult PLUGIN_API addPoint (int32 sampleOffset, Vst::ParamValue value, int32& index) override
    {
        index = (int32) points.size();
        points.emplace_back (sampleOffset, value);
        return kResultTrue;
    }

    const Vst::ParamID id;
    std::vector<std::pair<int32, Vst::ParamValue>> points;
};

// Serves as both the input and the output changes of one block, with at most one queue per
// parameter id.
class ChangeList final : public Vst::IParameterChanges
{
public:
    tresult PLUGIN_API queryInterface (const TUID requested, void** object) override
    {
        return answerFor<Vst::IParameterChanges> (this, requested, Vst::IParameterChanges_iid, object);
    }
    DIRECTVST3_UNOWNED_REFCOUNT

    int32 PLUGIN_API getParameterCount() override { return (int32) queues.size(); }

    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
    {
        return index >= 0 && index < (int32) queues.size() ? queues[(size_t) index].get() : nullptr;
    }

    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID& id, int32& index) override
    {
        // Linear search by id: asking again for a known id returns its existing queue and index,
        // so several changes to one parameter become points of one queue.
        for (size_t i = 0; i < queues.size(); ++i)
            if (queues[i]->id == id)
            {
                index = (int32) i;
                return queues[i].get();
            }
        index = (int32) queues.size();
        return queues.emplace_back (std::make_unique<ValueQueue> (id)).get();
    }

    void add (const ParameterChange& change)
    {
        int32 index = 0;
        // index is only an out-parameter of both calls; its value afterwards is not used.
        addParameterData (change.id, index)->addPoint (change.sampleOffset, change.value, index);
    }

    // The last point of every queue, as a host reads a block's output.
    std::vector<ParameterChange> lastPoints() const
    {
        std::vector<ParameterChange> changes;
        for (const auto& queue : queues)
            if (!queue->points.empty())
                changes.push_back ({ queue->id, queue->points.back().second, queue->points.back().first });
        return changes;
    }

private:
    std::vector<std::unique_ptr<ValueQueue>> queues;
};

class HostApplication final : public Vst::IHostApplication
{
public:
    tresult PLUGIN_API queryInterface (const TUID requested, void** object) override
    {
        return answerFor<Vst::IHostApplication> (this, requested, Vst::IHostApplication_iid, object);
    }
    DIRECTVST3_UNOWNED_REFCOUNT

    tresult PLUGIN_API getName (Vst::String128 name) override
    {
        const juce::String hostName ("VEK direct host");
        // The UTF-16 text is copied with its terminator into the String128 buffer.
        const auto text = hostName.toUTF16();
        std::memcpy (name, text.getAddress(), sizeof (char16) * (text.length() + 1));
        return kResultOk;
    }

    // Creates nothing; a plug-in asking the host for objects such as messages gets
    // kNotImplemented.
    tresult PLUGIN_API createInstance (TUID, TUID, void** object) override
    {
        *object = nullptr;
        return kNotImplemented;
    }
};

// Calls may come from the plug-in's own message thread: they are recorded, and the test answers them.
class ComponentHandler final : public Vst::IComponentHandler
{
public:
    tresult PLUGIN_API queryInterface (const TUID requested, void** object) override
    {
        return answerFor<Vst::IComponentHandler> (this, requested, Vst::IComponentHandler_iid, object);
    }
    DIRECTVST3_UNOWNED_REFCOUNT

    tresult PLUGIN_API beginEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API endEdit (Vst::ParamID) override { return kResultOk; }

    // Edits are recorded under the lock with sample offset 0 for takeEdits to hand over; beginEdit
    // and endEdit are accepted and ignored.
    tresult PLUGIN_API performEdit (Vst::ParamID id, Vst::ParamValue value) override
    {
        const std::scoped_lock held (lock);
        edits.push_back ({ id, value, 0 });
        return kResultOk;
    }

    // Flags from several restarts accumulate by OR until takeRestartFlags swaps them for zero.
    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        restartFlags.fetch_or (flags);
        return kResultOk;
    }

    std::atomic<int32> restartFlags { 0 };
    std::mutex lock;
    std::vector<ParameterChange> edits;
};

#undef DIRECTVST3_UNOWNED_REFCOUNT

// Releases once and nulls the pointer, so unload can run after a failed load and again in the
// destructor without a second release.
template <typename Interface>
void releaseAndClear (Interface*& pointer)
{
    if (pointer != nullptr)
        pointer->release();
    pointer = nullptr;
}

// The result carries the reference that queryInterface added, which the caller must release. A
// null object or a refused query gives null.
template <typename Interface>
Interface* queryFrom (FUnknown* object, const TUID iid)
{
    void* result = nullptr;
    if (object == nullptr || object->queryInterface (iid, &result) != kResultOk)
        return nullptr;
    return static_cast<Interface*> (result);
}

// For Name.vst3 the binary is Name.vst3/Contents/x86_64-linux/Name.so.
juce::String bundleBinary (const juce::File& bundle)
{
    return bundle.getChildFile ("Contents/x86_64-linux")
        .getChildFile (bundle.getFileNameWithoutExtension() + ".so")
        .getFullPathName();
}
} // namespace

struct Plugin::Implementation
{
    explicit Implementation (const juce::File& bundle)
    {
        // A failed load unloads at once, releasing whatever was already made. isLoaded stays false
        // because active is set only at the end of startProcessing.
        if (!load (bundle))
            unload();
    }

    ~Implementation() { unload(); }

    bool load (const juce::File& bundle)
    {
        module = dlopen (bundleBinary (bundle).toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr)
            return fail ("dlopen: " + juce::String (dlerror()));

        using Entry = bool (*) (void*);
        using FactoryGetter = IPluginFactory* (*) ();
        const auto entry = reinterpret_cast<Entry> (dlsym (module, "ModuleEntry"));
        const auto getFactory = reinterpret_cast<FactoryGetter> (dlsym (module, "GetPluginFactory"));
        // ModuleEntry must succeed before the module is used further; entered records that
        // ModuleExit is owed in unload.
        if (entry == nullptr || getFactory == nullptr || !entry (module))
            return fail ("the module's entry points failed");
        entered = true;

        factory = getFactory();
        // createComponent and createController set error on failure; a null factory returns false
        // with error left as it was.
        if (factory == nullptr || !createComponent() || !createController())
            return false;

        // connectHalves skips the connection when either half lacks IConnectionPoint; the handler
        // is set before parameters are read and processing starts.
        connectHalves();
        controller->setComponentHandler (&handler);
        readParameters();
        return startProcessing();
    }

    bool createComponent()
    {
        // Only the first class in the audio-effect category is tried; a failure on it returns at
        // once, without looking at later classes.
        for (int32 i = 0; i < factory->countClasses(); ++i)
        {
            PClassInfo info {};
            factory->getClassInfo (i, &info);
            if (std::strcmp (info.category, kVstAudioEffectClass) != 0)
                continue;

            void* object = nullptr;
            if (factory->createInstance (info.cid, Vst::IComponent_iid, &object) != kResultOk || object == nullptr)
                return fail ("no component");
            component = static_cast<Vst::IComponent*> (object);
            if (component->initialize (&host) != kResultOk)
                return fail ("the component did not initialise");
            processor = queryFrom<Vst::IAudioProcessor> (component, Vst::IAudioProcessor_iid);
            // fail returns false, so the result is true only when the component offers an audio
            // processor, and error is set otherwise.
            return processor != nullptr || fail ("no audio processor");
        }
        return fail ("no audio effect class");
    }

    bool createController()
    {
        TUID controllerClass {};
        if (component->getControllerClassId (controllerClass) != kResultOk)
            return fail ("no controller class");

        void* object = nullptr;
        if (factory->createInstance (controllerClass, Vst::IEditController_iid, &object) != kResultOk
            || object == nullptr)
            return fail ("no edit controller");
        controller = static_cast<Vst::IEditController*> (object);
        if (controller->initialize (&host) != kResultOk)
            return fail ("the edit controller did not initialise");
        return true;
    }

    void connectHalves()
    {
        // Each half is told of the other, and unload disconnects them the same way.
        componentPoint = queryFrom<Vst::IConnectionPoint> (component, Vst::IConnectionPoint_iid);
        controllerPoint = queryFrom<Vst::IConnectionPoint> (controller, Vst::IConnectionPoint_iid);
        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->connect (controllerPoint);
            controllerPoint->connect (componentPoint);
        }
    }

    void readParameters()
    {
        for (int32 i = 0; i < controller->getParameterCount(); ++i)
        {
            Vst::ParameterInfo info {};
            // Entries whose info cannot be read are skipped, so parameters may hold fewer than
            // getParameterCount; the UTF-16 title is converted to a juce::String.
            if (controller->getParameterInfo (i, info) != kResultOk)
                continue;
            parameters.push_back ({ info.id,
                                    juce::String (juce::CharPointer_UTF16 (
                                        reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (info.title))),
                                    info.flags,
                                    info.stepCount,
                                    info.defaultNormalizedValue });
        }
    }

    bool startProcessing()
    {
        // Realtime, 32-bit float, with the same block size and sample rate that process uses.
        Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, blockSize, sampleRate };
        if (processor->setupProcessing (setup) != kResultOk)
            return fail ("setupProcessing refused");

        // Only audio outputs and event inputs are activated; process supplies a single two-channel
        // output bus and no audio input.
        for (int32 bus = 0; bus < component->getBusCount (Vst::kAudio, Vst::kOutput); ++bus)
            component->activateBus (Vst::kAudio, Vst::kOutput, bus, true);
        for (int32 bus = 0; bus < component->getBusCount (Vst::kEvent, Vst::kInput); ++bus)
            component->activateBus (Vst::kEvent, Vst::kInput, bus, true);

        // Activation comes before processing starts; unload undoes them in the reverse order.
        component->setActive (true);
        processor->setProcessing (true);
        active = true;
        return true;
    }

    // Tears down in reverse: stop processing, deactivate, disconnect, release the connection
    // points, terminate and release the controller, release the processor, terminate and release
    // the component, then the factory. Every step checks its pointer, so this works on a
    // half-built load and can run twice.
    void unload()
    {
        if (active)
        {
            processor->setProcessing (false);
            component->setActive (false);
            active = false;
        }
        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->disconnect (controllerPoint);
            controllerPoint->disconnect (componentPoint);
        }
        releaseAndClear (componentPoint);
        releaseAndClear (controllerPoint);
        if (controller != nullptr)
            controller->terminate();
        releaseAndClear (controller);
        releaseAndClear (processor);
        if (component != nullptr)
            component->terminate();
        releaseAndClear (component);
        releaseAndClear (factory);

        // ModuleExit is called only when ModuleEntry succeeded, and before dlclose.
        if (entered)
            if (const auto exit = reinterpret_cast<bool (*)()> (dlsym (module, "ModuleExit")))
                exit();
        entered = false;
        if (module != nullptr)
            dlclose (module);
        module = nullptr;
    }

    bool fail (const juce::String& message)
    {
        error = message;
        return false;
    }

    HostApplication host;
    ComponentHandler handler;
    void* module = nullptr;
    bool entered = false;
    bool active = false;
    IPluginFactory* factory = nullptr;
    Vst::IComponent* component = nullptr;
    Vst::IAudioProcessor* processor = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
    std::vector<ParameterDescription> parameters;
    juce::String error;
};

Plugin::Plugin (const juce::File& bundle)
    : implementation (std::make_unique<Implementation> (bundle))
{
}

Plugin::~Plugin() = default;

// Loaded means processing was started, the last step of load.
bool Plugin::isLoaded() const noexcept { return implementation->active; }

const juce::String& Plugin::loadError() const noexcept { return implementation->error; }

const std::vector<ParameterDescription>& Plugin::parameters() const noexcept { return implementation->parameters; }

// The first parameter flagged as program change, or null when there is none.
const ParameterDescription* Plugin::programChangeParameter() const noexcept
{
    for (const auto& parameter : implementation->parameters)
        if (parameter.isProgramChange())
            return &parameter;
    return nullptr;
}

// The program count of the first program list, or 0 when the controller has no IUnitInfo or no
// list. The queried interface is released before returning.
int Plugin::programCount() const
{
    auto* units = queryFrom<Vst::IUnitInfo> (implementation->controller, Vst::IUnitInfo_iid);
    if (units == nullptr)
        return 0;

    int count = 0;
    Vst::ProgramListInfo list {};
    if (units->getProgramListCount() > 0 && units->getProgramListInfo (0, list) == kResultOk)
        count = list.programCount;
    units->release();
    return count;
}

double Plugin::controllerValue (ParamId id) const { return implementation->controller->getParamNormalized (id); }

void Plugin::setControllerValue (ParamId id, double value)
{
    implementation->controller->setParamNormalized (id, value);
}

juce::MemoryBlock Plugin::componentState() const
{
    BlockStream stream;
    // getState writes into an empty stream that grows as needed. Its result is not checked, so a
    // failed call returns whatever was written, possibly nothing.
    implementation->component->getState (&stream);
    return stream.data;
}

void Plugin::setComponentState (const juce::MemoryBlock& state)
{
    BlockStream stream (state);
    implementation->component->setState (&stream);
}

void Plugin::setControllerComponentState (const juce::MemoryBlock& state)
{
    BlockStream stream (state);
    // The controller is handed the component's state so both halves hold the same values.
    implementation->controller->setComponentState (&stream);
}

std::vector<ParameterChange> Plugin::process (const std::vector<ParameterChange>& changesIn)
{
    // Fresh output buffers for each block, with no audio input; the plug-in writes its output
    // there and it is dropped.
    std::vector<float> left (blockSize), right (blockSize);
    float* channels[] = { left.data(), right.data() };
    Vst::AudioBusBuffers output {};
    output.numChannels = 2;
    output.channelBuffers32 = channels;

    // Input changes go one queue per id; out collects what the plug-in reports during the block.
    ChangeList in, out;
    for (const auto& change : changesIn)
        in.add (change);

    // Only the sample rate and a tempo of 120, marked valid, are given; the other context fields
    // stay zero.
    Vst::ProcessContext context {};
    context.sampleRate = sampleRate;
    context.tempo = 120.0;
    context.state = Vst::ProcessContext::kTempoValid;

    Vst::ProcessData data;
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = blockSize;
    data.numOutputs = 1;
    data.outputs = &output;
    data.inputParameterChanges = &in;
    data.outputParameterChanges = &out;
    data.processContext = &context;
    implementation->processor->process (data);
    // Only the last point of each parameter is returned: if the plug-in wrote 0.2 and then 0.7 for
    // one id, the host sees 0.7.
    return out.lastPoints();
}

// Reads and clears the accumulated flags in one atomic step, so a restart posted meanwhile is kept
// for the next call.
juce::int32 Plugin::takeRestartFlags() { return implementation->handler.restartFlags.exchange (0); }

std::vector<ParameterChange> Plugin::takeEdits()
{
    const std::scoped_lock held (implementation->handler.lock);
    // The recorded edits are swapped out under the handler's lock, leaving an empty list behind.
    return std::exchange (implementation->handler.edits, {});
}

// ---- The Ardour-like host ---------------------------------------------------------------------------------

ArdourLikeHost::ArdourLikeHost (Plugin& p)
    : plugin (p)
{
    // The copy starts from the controller's current values of host-controlled parameters only;
    // later output and edits for any other id are ignored.
    for (const auto& parameter : plugin.parameters())
        if (parameter.isHostControlled())
            hostCopy[parameter.id] = plugin.controllerValue (parameter.id);
}

void ArdourLikeHost::synchronise()
{
    // Pushes the component's current state into the controller, then answers any restart that
    // caused.
    plugin.setControllerComponentState (plugin.componentState());
    answerRestarts();
}

void ArdourLikeHost::answerRestarts()
{
    // Only a restart with paramValuesChanged set makes the host re-read values; restartsOfValues
    // counts those.
    if ((plugin.takeRestartFlags() & paramValuesChanged) != 0)
    {
        ++restartsOfValues;
        reReadEveryValue();
    }
}

void ArdourLikeHost::restore (const juce::MemoryBlock& state)
{
    // State goes to the component and then to the controller; synchronise then repeats the
    // controller step from the component's own getState.
    plugin.setComponentState (state);
    plugin.setControllerComponentState (state);
    synchronise();
}

void ArdourLikeHost::chooseProgram (int index)
{
    const auto* program = plugin.programChangeParameter();
    const auto count = plugin.programCount();
    if (program == nullptr || index < 0 || index >= count)
        return;

    // An index maps to index/(count-1). With 5 programs, index 2 gives 0.5; with one program it is
    // 0. An out-of-range index, or no program parameter, does nothing.
    const auto value = count > 1 ? (double) index / (double) (count - 1) : 0.0;
    nextBlock.push_back ({ program->id, value, 0 });
    plugin.setControllerValue (program->id, value);
}

void ArdourLikeHost::automateProgram (double normalisedValue, int sampleOffset)
{
    // The value is sent only in the next block, at the given sample offset, without touching the
    // controller or the host's copy.
    if (const auto* program = plugin.programChangeParameter())
        nextBlock.push_back ({ program->id, normalisedValue, sampleOffset });
}

void ArdourLikeHost::setParameter (ParamId id, double value)
{
    // The copy, the next block's input and the controller all take the value, as a host does when
    // a user moves a control.
    hostCopy[id] = value;
    nextBlock.push_back ({ id, value, 0 });
    plugin.setControllerValue (id, value);
}

void ArdourLikeHost::runBlocks (int count)
{
    // After the requested blocks, up to four more run while changes are still pending, so answers
    // to the plug-in can reach it. With count 2, blocks 0 and 1 always run, then 2 to 5 only while
    // nextBlock is not empty.
    constexpr int roundsToSettle = 4;
    for (int block = 0; block < count + roundsToSettle; ++block)
    {
        const auto quiet = block >= count && nextBlock.empty();
        if (quiet)
            break;
        // nextBlock is emptied as it is sent, so changes queued while answering go to the
        // following block.
        answerPlugin (plugin.process (std::exchange (nextBlock, {})));
    }
}

void ArdourLikeHost::answerPlugin (const std::vector<ParameterChange>& sentOut)
{
    // Output values for tracked parameters update both the copy and the controller; untracked ids
    // are dropped.
    for (const auto& change : sentOut)
        if (hostCopy.count (change.id) != 0)
        {
            hostCopy[change.id] = change.value;
            plugin.setControllerValue (change.id, change.value);
        }

    // The plug-in restarts from its own message thread. Reading its state holds that thread between two
    // of its messages, so every restart it posted before has reached the handler when the read returns.
    plugin.componentState();

    // Edits from the plug-in's controller update the copy and go back in as input for the next
    // block.
    for (const auto& edit : plugin.takeEdits())
        if (hostCopy.count (edit.id) != 0)
        {
            hostCopy[edit.id] = edit.value;
            nextBlock.push_back (edit);
        }

    // Restarts are answered last, after edits, so a re-read compares against the copy that the
    // output and edits just updated.
    answerRestarts();
}

void ArdourLikeHost::reReadEveryValue()
{
    // Any host-controlled value that differs from the copy is adopted and queued for the next
    // block. Equal ones are left, so a re-read with no change sends nothing.
    for (const auto& parameter : plugin.parameters())
    {
        if (!parameter.isHostControlled())
            continue;
        const auto value = plugin.controllerValue (parameter.id);
        if (hostCopy[parameter.id] != value)
        {
            hostCopy[parameter.id] = value;
            nextBlock.push_back ({ parameter.id, value, 0 });
        }
    }
}

double ArdourLikeHost::hostValue (ParamId id) const
{
    const auto found = hostCopy.find (id);
    // -1 marks an id the host does not track, outside the 0 to 1 normalised range.
    return found != hostCopy.end() ? found->second : -1.0;
}
} // namespace directvst3
