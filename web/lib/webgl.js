// The WebGL extensions Qt's compositor draws with. Emscripten is linked not
// to ask for every extension the browser has as a context is made, which
// costs a tenth of a second and more before the first frame.

mergeInto(LibraryManager.library, {
    // Qt draws in WebGL 1, and emscripten makes three kinds of GLES 2 calls
    // through extensions (in WebGL 2 the context's own): vertex array
    // objects, instancing and draw buffers. A context gets just those.
    EnableDrawingExtensions__deps: ['$GL'],
    EnableDrawingExtensions: function () {
        var make = GL.createContext;
        GL.createContext = function (canvas, attributes) {
            var handle = make(canvas, attributes);
            var gl = handle && GL.contexts[handle] && GL.contexts[handle].GLctx;
            if (!gl)
                return handle;
            var arrays = gl.getExtension('OES_vertex_array_object');
            if (arrays) {
                gl['createVertexArray'] = function () { return arrays['createVertexArrayOES'](); };
                gl['deleteVertexArray'] = function (vao) { arrays['deleteVertexArrayOES'](vao); };
                gl['bindVertexArray'] = function (vao) { arrays['bindVertexArrayOES'](vao); };
                gl['isVertexArray'] = function (vao) { return arrays['isVertexArrayOES'](vao); };
            }
            var instanced = gl.getExtension('ANGLE_instanced_arrays');
            if (instanced) {
                gl['vertexAttribDivisor'] = function (index, divisor) { instanced['vertexAttribDivisorANGLE'](index, divisor); };
                gl['drawArraysInstanced'] = function (mode, first, count, primcount) {
                    instanced['drawArraysInstancedANGLE'](mode, first, count, primcount);
                };
                gl['drawElementsInstanced'] = function (mode, count, type, indices, primcount) {
                    instanced['drawElementsInstancedANGLE'](mode, count, type, indices, primcount);
                };
            }
            var buffers = gl.getExtension('WEBGL_draw_buffers');
            if (buffers)
                gl['drawBuffers'] = function (n, bufs) { buffers['drawBuffersWEBGL'](n, bufs); };
            return handle;
        };
    },
});
