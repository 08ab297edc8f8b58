package com.korvel.platform.api;

import com.korvel.platform.Recorder;

import java.util.HashMap;
import java.util.Map;

/**
 * The Java end of the bridge: native code calls call(module, action, params) for named outbound
 * actions; the Java side hands inbound actions to native code through nativeCall. This stand-in
 * records every outbound call with its thread and answers from settable values, keyed
 * "Module.Action(params)" or "Module.Action" (default: the empty text). A test may also make an outbound call turn into an
 * inbound one on the same thread (setInbound), the way an SDK that answers at once would.
 */
public final class PlatformMgr {
    public static final Recorder RECORDER = new Recorder("PlatformMgr");

    private static final Map<String, String[]> INBOUND = new HashMap<>();

    private PlatformMgr() {
    }

    public static String call(String module, String action, String params) {
        RECORDER.record("call", module, action, params);
        String key = module + "." + action;
        String[] inbound;
        synchronized (INBOUND) {
            inbound = INBOUND.get(key);
        }
        if (inbound != null) {
            nativeCall(inbound[0], inbound[1]);
        }
        return RECORDER.answer(key, params, "");
    }

    /** Hands an inbound action to native code; answers native code's answer. */
    public static native String nativeCall(String action, String params);

    /** While set, call(module, action, ...) first makes nativeCall(inAction, inParams). */
    public static void setInbound(String module, String action, String inAction, String inParams) {
        synchronized (INBOUND) {
            if (inAction == null) {
                INBOUND.remove(module + "." + action);
            } else {
                INBOUND.put(module + "." + action, new String[] {inAction, inParams});
            }
        }
    }

    public static void reset() {
        RECORDER.reset();
        synchronized (INBOUND) {
            INBOUND.clear();
        }
    }
}
