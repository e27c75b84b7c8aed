// Reads a request body as text without ever holding more than the allowed number of bytes.
import { RelayError } from "./relay-error.ts";

const tooLarge = "this conversation has grown too long to send — start a new chat to keep going";

export async function readBodyText(request: Request, maxBytes: number): Promise<string> {
  const declared = Number(request.headers.get("content-length") ?? NaN);
  if (declared > maxBytes) throw new RelayError(413, tooLarge);
  if (!request.body) return "";
  const reader = request.body.getReader();
  const chunks: Uint8Array[] = [];
  let size = 0;
  for (;;) {
    const { done, value } = await reader.read().catch(() => {
      // The client left, sent a broken body or took too long: its fault, not the relay's.
      throw new RelayError(400, "the request did not arrive whole — try again");
    });
    if (done) break;
    size += value.byteLength;
    if (size > maxBytes) {
      await reader.cancel();
      throw new RelayError(413, tooLarge);
    }
    chunks.push(value);
  }
  return new TextDecoder().decode(Buffer.concat(chunks));
}
