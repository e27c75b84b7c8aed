// A lean `fetch` for the provider packages under Node: one request over node:http(s) with
// keep-alive connections, its body streamed back as it arrives. The provider packages send a
// URL, POST, a record of headers and a JSON text, and read the status, the headers and the body
// stream; the built-in fetch spends a tenth to a third more CPU per turn for the same result (the
// benchmark measures both). Anything else goes to the built-in fetch.
import http from "node:http";
import https from "node:https";
import { Readable } from "node:stream";

const agents = {
  "http:": new http.Agent({ keepAlive: true }),
  "https:": new https.Agent({ keepAlive: true }),
};

export function nodeFetch(input: string | URL | Request, init: RequestInit = {}): Promise<Response> {
  const url = typeof input === "string" ? new URL(input) : input instanceof URL ? input : null;
  const body = init.body;
  if (!url || !(url.protocol in agents) || (body != null && typeof body !== "string")) {
    return fetch(input, init);
  }
  const signal = init.signal ?? undefined;
  if (signal?.aborted) return Promise.reject(abortError(signal));
  return new Promise((resolve, reject) => {
    const client = url.protocol === "https:" ? https : http;
    const request = client.request(url, {
      method: init.method ?? "GET",
      headers: headerRecord(init.headers),
      agent: agents[url.protocol as keyof typeof agents],
      signal,
    });
    // Failures before the answer look like the built-in fetch's, so the provider packages
    // report them the same way (an unreachable server, an aborted call).
    request.once("error", (error) =>
      reject(signal?.aborted ? abortError(signal) : new TypeError("fetch failed", { cause: error })),
    );
    request.once("response", (answer) => {
      const headers = new Headers();
      for (let i = 0; i < answer.rawHeaders.length; i += 2)
        headers.append(answer.rawHeaders[i]!, answer.rawHeaders[i + 1]!);
      const status = answer.statusCode ?? 502;
      // Statuses that carry no body must not be given one.
      const empty = status === 204 || status === 304 || init.method === "HEAD";
      if (empty) answer.resume();
      // Node's own converter: pieces pass on as they arrive, back-pressure pauses the answer, a
      // cancel destroys it (the provider stops), a cut connection errors the stream.
      const body = empty ? null : (Readable.toWeb(answer) as ReadableStream<Uint8Array>);
      resolve(new Response(body, { status, statusText: answer.statusMessage, headers }));
    });
    request.end(body ?? undefined);
  });
}

function headerRecord(headers: HeadersInit | undefined): Record<string, string> {
  if (!headers) return {};
  if (headers instanceof Headers || Array.isArray(headers)) return Object.fromEntries(new Headers(headers));
  return headers;
}

function abortError(signal: AbortSignal): Error {
  return signal.reason instanceof Error ? signal.reason : new DOMException("This operation was aborted", "AbortError");
}
