package com.korvel.platform.host;

import com.korvel.platform.Recorder;

import java.io.FileOutputStream;
import java.io.IOException;
import java.io.OutputStreamWriter;
import java.io.Writer;
import java.nio.charset.StandardCharsets;

/**
 * The host's --record file: what the phone would have done, one line per event, in the order the
 * events happened, each line flushed at once (so a run that dies still leaves what it did).
 *
 * <pre>
 * audio	playEffect	uis/BasicImage/music/ui_click.mp3	loop=0	id=1
 * java	PlatformGame.jniOpenUrl	https://example.org/
 * java	PlatformMgr.call	TalkingData	Event	id=1
 * </pre>
 * Fields are separated by tabs (a tab, line end or backslash inside a field is written as \t, \n,
 * \r or \\); a Java call lists its arguments (null as "null"); an audio line
 * names the engine's audio call, its file when it has one, and its loop flag or effect id when
 * it has one. Thread safety: any thread (Java threads pause and resume music).
 */
final class CallLog implements Recorder.Sink {
    private final Writer out;

    private CallLog(Writer out) {
        this.out = out;
    }

    static CallLog open(String path) throws IOException {
        return new CallLog(new OutputStreamWriter(new FileOutputStream(path), StandardCharsets.UTF_8));
    }

    @Override
    public void call(String className, String method, String[] args) {
        StringBuilder line = new StringBuilder("java\t").append(className).append('.').append(method);
        for (String a : args) {
            line.append('\t').append(field(a));
        }
        write(line.toString());
    }

    static String field(String text) {
        if (text == null) {
            return "null";
        }
        StringBuilder b = new StringBuilder(text.length());
        for (int i = 0; i < text.length(); i++) {
            char c = text.charAt(i);
            switch (c) {
                case '\\': b.append("\\\\"); break;
                case '\t': b.append("\\t"); break;
                case '\n': b.append("\\n"); break;
                case '\r': b.append("\\r"); break;
                default: b.append(c);
            }
        }
        return b.toString();
    }

    /** A line the library hands over (its audio calls), without the line end. */
    synchronized void write(String line) {
        try {
            out.write(line);
            out.write('\n');
            out.flush();
        } catch (IOException e) {
            System.err.println("host: could not write the record file: " + e.getMessage());
        }
    }

    synchronized void close() {
        try {
            out.close();
        } catch (IOException e) {
            System.err.println("host: could not close the record file: " + e.getMessage());
        }
    }
}
