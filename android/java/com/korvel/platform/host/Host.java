package com.korvel.platform.host;

import java.io.File;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.TreeSet;

/**
 * The host: the Android application as far as the library can see it. Loads the library, makes
 * a GL thread, calls nativeInit(width, height) once and nativeRender() every 1/30 s for the given
 * number of frames, passes pause, resume and touches at chosen frames, and has native code write
 * chosen frames as PNG files; the GL thread's last call ends the library's game and script engine,
 * and the process exits after that thread has ended. The library's log goes to standard error.
 *
 * <pre>
 * java -cp game_java.jar com.korvel.platform.host.Host --library libgame.so
 *      [--resources DIR] [--writable DIR] [--size WxH] [--frames N] [--png 1,90] [--png-dir DIR]
 *      [--events 30:pause,40:resume,50:tap:640:360,60:down:0:10:10,61:move:0:20:10,62:up:0:20:10,
 *                70:text:Hello%2C%20%ED%95%9C,71:delete]
 *      [--record FILE] [--no-wait]
 * </pre>
 * Frames count from 1; frame N's PNG is DIR/frame-NNNN.png. Events of a frame run on the GL
 * thread before that frame is rendered, in the order given; while paused, frames are not
 * rendered. Touch coordinates are surface pixels from the top left; ID tells fingers apart.
 * text:TEXT types TEXT into the text field attached to the keyboard (none attached: dropped);
 * TEXT is percent-encoded UTF-8 (%2C for a comma, %3A for a colon, %25 for a percent sign), so
 * any text survives the list and the shell's locale. delete is the keyboard's delete-backward
 * key (one character). --record FILE writes one line per audio call of the engine and per call
 * the Java side receives (device class and bridge), in order, flushed as they happen (see
 * CallLog). --no-wait renders frames back to back instead of every 1/30 s.
 */
public final class Host {
    private static final long FRAME_NANOS = 1_000_000_000L / 30;

    static final class Options {
        String library;
        String resources = "";
        String writable = "";
        int width = 1280;
        int height = 720;
        int frames = 120;
        TreeSet<Integer> pngFrames = new TreeSet<>();
        String pngDir = ".";
        Map<Integer, List<String[]>> events = new HashMap<>();
        String record;
        boolean wait = true;
    }

    private Host() {
    }

    public static void main(String[] args) throws Exception {
        Options o;
        try {
            o = parse(args);
        } catch (IllegalArgumentException e) {
            System.err.println("host: " + e.getMessage());
            System.err.println("usage: Host --library FILE [--resources DIR] [--writable DIR] [--size WxH]"
                    + " [--frames N] [--png LIST] [--png-dir DIR] [--events LIST] [--record FILE] [--no-wait]");
            System.err.println("  --events: comma-separated FRAME:EVENT, EVENT one of pause, resume,"
                    + " tap:X:Y, down:ID:X:Y, move:ID:X:Y, up:ID:X:Y (surface pixels, top left),"
                    + " text:TEXT (percent-encoded UTF-8, typed into the attached text field),"
                    + " delete (delete-backward key)");
            System.err.println("  --record FILE: one line per audio call and per call into the Java side,"
                    + " in order, flushed at once");
            System.exit(2);
            return;
        }
        System.load(new File(o.library).getAbsolutePath());
        if (!o.writable.isEmpty()) {
            new File(o.writable).mkdirs();
        }
        if (!o.pngFrames.isEmpty()) {
            new File(o.pngDir).mkdirs();
        }
        final Options opts = o;
        final int[] exitCode = {0};
        // The GL thread tears the library's game and script engine down before it ends; the
        // process exits only once that call has returned (the exit handlers run on this thread
        // and must not meet the script engine still going down).
        Thread gl = new Thread(() -> {
            try {
                exitCode[0] = runFrames(opts);
            } finally {
                GameRenderer.endGlThread();
            }
        }, "GLThread");
        gl.start();
        gl.join();
        System.exit(exitCode[0]);
    }

    static int runFrames(Options o) {
        GameRenderer r = new GameRenderer();
        int status = 0;
        CallLog log = null;
        if (o.record != null) {
            try {
                log = CallLog.open(o.record);
            } catch (java.io.IOException e) {
                System.err.println("host: cannot write the record file " + o.record + ": " + e.getMessage());
                return 2;
            }
            r.record(log);
        }
        try {
            status = renderAll(r, o);
        } finally {
            if (log != null) {
                r.record(null);
                log.close();
            }
        }
        return status;
    }

    private static int renderAll(GameRenderer r, Options o) {
        int status = 0;
        r.setPaths(withSlash(o.resources), withSlash(o.writable));
        r.init(o.width, o.height);
        boolean paused = false;
        long next = System.nanoTime();
        int rendered = 0;
        for (int frame = 1; frame <= o.frames; frame++) {
            for (String[] e : o.events.getOrDefault(frame, new ArrayList<>())) {
                paused = runEvent(r, e, paused);
            }
            if (!paused) {
                r.render();
                rendered++;
                if (o.pngFrames.contains(frame)) {
                    File png = new File(o.pngDir, String.format("frame-%04d.png", frame));
                    r.saveFrame(png.getAbsolutePath());
                    if (!png.isFile()) {
                        System.err.println("host: frame " + frame + " was not written to " + png);
                        status = 1;
                    }
                }
            } else if (o.pngFrames.contains(frame)) {
                System.err.println("host: frame " + frame + " falls in a pause; no PNG");
            }
            if (GameRenderer.isTerminateRequested()) {
                System.err.println("host: the library ended the run at frame " + frame);
                break;
            }
            if (o.wait) {
                next += FRAME_NANOS;
                long sleep = next - System.nanoTime();
                if (sleep > 0) {
                    try {
                        Thread.sleep(sleep / 1_000_000L, (int) (sleep % 1_000_000L));
                    } catch (InterruptedException ie) {
                        Thread.currentThread().interrupt();
                        break;
                    }
                } else {
                    next = System.nanoTime();
                }
            }
        }
        System.err.println("host: rendered " + rendered + " frames");
        return status;
    }

    private static boolean runEvent(GameRenderer r, String[] e, boolean paused) {
        switch (e[0]) {
            case "pause":
                if (!paused) {
                    r.pause();
                }
                return true;
            case "resume":
                if (paused) {
                    r.resume();
                }
                return false;
            case "tap":
                r.touchBegin(0, Float.parseFloat(e[1]), Float.parseFloat(e[2]));
                r.touchEnd(0, Float.parseFloat(e[1]), Float.parseFloat(e[2]));
                return paused;
            case "down":
                r.touchBegin(Integer.parseInt(e[1]), Float.parseFloat(e[2]), Float.parseFloat(e[3]));
                return paused;
            case "move":
                r.touchMove(Integer.parseInt(e[1]), Float.parseFloat(e[2]), Float.parseFloat(e[3]));
                return paused;
            case "up":
                r.touchEnd(Integer.parseInt(e[1]), Float.parseFloat(e[2]), Float.parseFloat(e[3]));
                return paused;
            case "text":
                r.insertText(e[1]);
                return paused;
            case "delete":
                r.deleteBackward();
                return paused;
            default:
                return paused;
        }
    }

    private static String withSlash(String dir) {
        if (dir.isEmpty()) {
            return dir;
        }
        String abs = new File(dir).getAbsolutePath();
        return abs.endsWith("/") ? abs : abs + "/";
    }

    static Options parse(String[] args) {
        Options o = new Options();
        for (int i = 0; i < args.length; i++) {
            String a = args[i];
            if (a.equals("--no-wait")) {
                o.wait = false;
                continue;
            }
            if (i + 1 >= args.length) {
                throw new IllegalArgumentException("missing value after " + a);
            }
            String v = args[++i];
            switch (a) {
                case "--library": o.library = v; break;
                case "--resources": o.resources = v; break;
                case "--writable": o.writable = v; break;
                case "--png-dir": o.pngDir = v; break;
                case "--record": o.record = v; break;
                case "--frames": o.frames = positive(a, v); break;
                case "--size": {
                    String[] wh = v.toLowerCase().split("x");
                    if (wh.length != 2) {
                        throw new IllegalArgumentException("--size wants WxH, got " + v);
                    }
                    o.width = positive(a, wh[0]);
                    o.height = positive(a, wh[1]);
                    break;
                }
                case "--png":
                    for (String f : v.split(",")) {
                        if (!f.trim().isEmpty()) {
                            o.pngFrames.add(positive(a, f.trim()));
                        }
                    }
                    break;
                case "--events":
                    for (String ev : v.split(",")) {
                        parseEvent(o, ev.trim());
                    }
                    break;
                default:
                    throw new IllegalArgumentException("unknown flag " + a);
            }
        }
        if (o.library == null) {
            throw new IllegalArgumentException("--library is required");
        }
        return o;
    }

    private static void parseEvent(Options o, String ev) {
        if (ev.isEmpty()) {
            return;
        }
        String[] parts = ev.split(":");
        if (parts.length < 2) {
            throw new IllegalArgumentException("event wants FRAME:KIND[:ARGS], got " + ev);
        }
        int frame = positive("--events", parts[0]);
        String[] e = new String[parts.length - 1];
        System.arraycopy(parts, 1, e, 0, e.length);
        int want;
        switch (e[0]) {
            case "pause": case "resume": case "delete": want = 1; break;
            case "text": want = 2; break;
            case "tap": want = 3; break;
            case "down": case "move": case "up": want = 4; break;
            default: throw new IllegalArgumentException("unknown event " + e[0]);
        }
        if (e.length != want) {
            throw new IllegalArgumentException("event " + ev + " has the wrong number of values");
        }
        if (e[0].equals("text")) {
            e[1] = percentDecoded(ev, e[1]);
            o.events.computeIfAbsent(frame, k -> new ArrayList<>()).add(e);
            return;
        }
        try {
            for (int i = 1; i < e.length; i++) {
                Float.parseFloat(e[i]);
            }
        } catch (NumberFormatException nfe) {
            throw new IllegalArgumentException("event " + ev + " has a value that is not a number");
        }
        o.events.computeIfAbsent(frame, k -> new ArrayList<>()).add(e);
    }

    /** %XX escapes as UTF-8 bytes; every other character stands for itself ('+' too). */
    static String percentDecoded(String ev, String text) {
        java.io.ByteArrayOutputStream bytes = new java.io.ByteArrayOutputStream();
        for (int i = 0; i < text.length(); i++) {
            if (text.charAt(i) != '%') {
                int cp = text.codePointAt(i);
                byte[] b = new String(Character.toChars(cp)).getBytes(java.nio.charset.StandardCharsets.UTF_8);
                bytes.write(b, 0, b.length);
                i += Character.charCount(cp) - 1;
                continue;
            }
            if (i + 2 >= text.length() || Character.digit(text.charAt(i + 1), 16) < 0
                    || Character.digit(text.charAt(i + 2), 16) < 0) {
                throw new IllegalArgumentException("event " + ev + " has a bad %-escape");
            }
            bytes.write(Character.digit(text.charAt(i + 1), 16) * 16 + Character.digit(text.charAt(i + 2), 16));
            i += 2;
        }
        java.nio.charset.CharsetDecoder utf8 = java.nio.charset.StandardCharsets.UTF_8.newDecoder();
        try {
            return utf8.decode(java.nio.ByteBuffer.wrap(bytes.toByteArray())).toString();
        } catch (java.nio.charset.CharacterCodingException cce) {
            throw new IllegalArgumentException("event " + ev + " is not UTF-8 once decoded");
        }
    }

    private static int positive(String flag, String v) {
        try {
            int n = Integer.parseInt(v.trim());
            if (n > 0) {
                return n;
            }
        } catch (NumberFormatException e) {
            // fall through
        }
        throw new IllegalArgumentException(flag + " wants a positive integer, got " + v);
    }
}
