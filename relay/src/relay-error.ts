// A failure the relay answers itself: an HTTP status and a short text that the app shows inside
// "I couldn't reach my brain just now (…)", so it is written for a child's parent.
export class RelayError extends Error {
  constructor(
    readonly status: number,
    message: string,
    readonly headers: Record<string, string> = {},
  ) {
    super(message);
  }
}

export function errorResponse(error: RelayError): Response {
  return Response.json({ error: error.message }, { status: error.status, headers: error.headers });
}
